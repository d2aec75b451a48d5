/*
 * Holds the installed file factory and the path helpers that every factory shares. FileExists is
 * built only on FileList, so a binding that can list a folder gets existence checks without
 * further code.
 */
#include "host/VexohostFiles.h"

#include <utility>

#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"

namespace VexohostFiles {

FactoryPtr factory;

void Set(FactoryPtr f) { factory = std::move(f); }

void SplitPath(std::u16string_view pathAndName, std::u16string& path, std::u16string& name) {
  Ruduzedo::Pre(!pathAndName.empty(), 20);
  // Either separator counts, and only the last one: "a\b/c.txt" gives path "a\b" and name "c.txt".
  // A trailing separator leaves the name empty.
  std::size_t sep = pathAndName.find_last_of(u"/\\");
  if (sep == std::u16string_view::npos) {
    path.clear();
    name.assign(pathAndName);
    return;
  }
  path.assign(pathAndName.substr(0, sep));
  name.assign(pathAndName.substr(sep + 1));
}

void SplitFileName(std::u16string_view name, std::u16string& prefix, std::u16string& suffix) {
  Ruduzedo::Pre(!name.empty(), 20);
  // A leading dot also splits: ".profile" gives an empty prefix and the suffix "profile".
  std::size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos) {
    prefix.assign(name);
    suffix.clear();
    return;
  }
  prefix.assign(name.substr(0, dot));
  suffix.assign(name.substr(dot + 1));
}

bool Factory::FileExists(std::u16string_view pathAndName) {
  Ruduzedo::Pre(!pathAndName.empty(), 20);
  std::u16string path, name;
  SplitPath(pathAndName, path, name);
  // Both sides are lowered before comparing, so "Logo.PNG" finds an entry listed as "logo.png".
  // Only the listing of that one folder is scanned, entry by entry.
  RuduzedoStrings::Lower(name);
  for (FileInfoPtr f = FileList(path); f != nullptr; f = f->next) {
    std::u16string entry = f->name.Str();
    RuduzedoStrings::Lower(entry);
    if (entry == name) return true;
  }
  return false;
}

}  // namespace VexohostFiles
