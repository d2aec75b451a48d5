#pragma once
// Folders in memory for the host's file factory: files by their exact name (a stray path
// cannot hit one), what each folder lists, and the names asked for.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/RuduzedoDates.h"
#include "base/core/RuduzedoFiles.h"
#include "host/VexohostFiles.h"
#include "tests/support/MemFileOf.h"
#include "tests/support/MemHostFile.h"

struct MemFolders : VexohostFiles::Factory {
  std::map<std::u16string, std::shared_ptr<MemHostFile>> files;
  std::map<std::u16string, VexohostFiles::FileInfoPtr> listings;
  std::vector<std::u16string> opened;     // each name asked to open, in order
  std::u16string lastListed = u"(none)";  // the folder last asked to list

  // A file under its whole name, holding `bytes`; not listed.
  std::shared_ptr<MemHostFile> PutFile(std::u16string_view name, const std::string& bytes) {
    auto f = std::make_shared<MemHostFile>();
    f->mem = MemFileOf(bytes);
    files[std::u16string(name)] = f;
    return f;
  }
  void Put(std::u16string_view path, std::u16string_view name, const std::string& bytes) {
    PutFile(std::u16string(path) + u"/" + std::u16string(name), bytes);
  }
  // Lists `name` in folder `path`, ahead of what it listed before.
  void List(std::u16string_view path, std::u16string_view name,
            const RuduzedoDates::Stamp& modified, int len = 0) {
    auto fi = std::make_shared<VexohostFiles::FileInfo>();
    fi->name = name;
    fi->len = len;
    fi->modified = modified;
    fi->next = listings[std::u16string(path)];
    listings[std::u16string(path)] = fi;
  }

  VexohostFiles::FilePtr Temp() override { return std::make_shared<MemHostFile>(); }
  void Delete(std::u16string_view) override {}
  VexohostFiles::DirInfoPtr DirList(std::u16string_view) override { return nullptr; }
  VexohostFiles::FileInfoPtr FileList(std::u16string_view path) override {
    lastListed = path;
    auto it = listings.find(std::u16string(path));
    return it == listings.end() ? nullptr : it->second;
  }
  VexohostFiles::FilePtr FileNew(std::u16string_view) override { return nullptr; }
  VexohostFiles::FilePtr FileOpen(std::u16string_view name, bool) override {
    opened.emplace_back(name);
    auto it = files.find(std::u16string(name));
    return it == files.end() ? nullptr : it->second;
  }
  void Rename(std::u16string_view, std::u16string_view, std::u16string_view) override {}
};
