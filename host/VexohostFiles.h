#pragma once
// The host's files and folders: an abstract factory that the platform binding
// implements and start-up installs. Path names use "/" or "\" as separators; relative
// names are relative to the program's folder; names are matched without regard to case.

#include <memory>
#include <string>
#include <string_view>

#include "base/core/Chars.h"
#include "base/core/RuduzedoDates.h"
#include "base/core/RuduzedoFiles.h"

namespace VexohostFiles {

// A file on the host. A file opened read-only (shared, or packed into the executable)
// gives writers whose writes have no effect.
class File : public RuduzedoFiles::File {
 public:
  virtual void Close() = 0;  // releases the file; readers and writers must not be used after
  virtual void Flush() = 0;  // hands written bytes to the operating system
  // Hands written bytes to the operating system and has them stored on the device, so
  // that they outlive a power failure. False when a write or the storing failed: the
  // file then lacks bytes written to it. Files that are not on a device only flush.
  virtual bool Sync() {
    Flush();
    return true;
  }

  // Why the last failed write or Sync failed; `none` while nothing failed.
  enum class Failure { none, noSpace, noPermission, io };
  virtual Failure LastFailure() const { return Failure::none; }
  // Cuts the file to its first `len` bytes, dropping bytes written but not yet handed
  // on, and forgets an earlier failure; false when the file cannot be cut (as files that
  // are not on a device).
  virtual bool Truncate(int /*len*/) { return false; }
};
using FilePtr = std::shared_ptr<File>;

class Reader : public RuduzedoFiles::Reader {};
class Writer : public RuduzedoFiles::Writer {};

constexpr std::size_t nameCapacity = 256;

struct FileInfo {
  std::shared_ptr<FileInfo> next;
  Ruduzedo::Chars<nameCapacity> name;
  int len = 0;  // bytes
  RuduzedoDates::Stamp modified;
};
using FileInfoPtr = std::shared_ptr<FileInfo>;

struct DirInfo {
  std::shared_ptr<DirInfo> next;
  Ruduzedo::Chars<nameCapacity> name;
};
using DirInfoPtr = std::shared_ptr<DirInfo>;

class Factory {
 public:
  virtual ~Factory() = default;
  // A new anonymous temporary file (gone when closed or released).
  virtual FilePtr Temp() = 0;
  virtual void Delete(std::u16string_view pathAndName) = 0;
  // Sub-folders of a folder (nil when there are none or the folder does not exist).
  virtual DirInfoPtr DirList(std::u16string_view path) = 0;
  // Whether the folder listing holds the name, compared lower-cased. Pre: not empty (20).
  virtual bool FileExists(std::u16string_view pathAndName);
  // Files of a folder (nil when there are none or the folder does not exist).
  virtual FileInfoPtr FileList(std::u16string_view path) = 0;
  // Creates a file under the name (an existing one is replaced); nil when that fails.
  virtual FilePtr FileNew(std::u16string_view pathAndName) = 0;
  // Opens an existing file; several shared (read-only) opens may coexist, an exclusive
  // open (read and write) excludes every other open. Nil when missing or held.
  virtual FilePtr FileOpen(std::u16string_view pathAndName, bool shared) = 0;
  // Renames within one folder. Pre: oldName not empty (20), newName not empty (21).
  virtual void Rename(std::u16string_view path, std::u16string_view oldName,
                      std::u16string_view newName) = 0;
  // The name as the host's full path, for telling the user where a file lies; the name
  // itself on a host without such paths.
  virtual std::u16string FullName(std::u16string_view pathAndName) {
    return std::u16string(pathAndName);
  }
};
using FactoryPtr = std::shared_ptr<Factory>;

// The installed factory; nil until start-up (or a test) installs one.
extern FactoryPtr factory;
void Set(FactoryPtr f);

// Splits at the last "/" or "\": "App/HtDocs/Logo.png" -> "App/HtDocs", "Logo.png".
// Without a separator the path is empty. Pre: not empty (20).
void SplitPath(std::u16string_view pathAndName, std::u16string& path, std::u16string& name);
// Splits at the last ".": "a.b.c" -> "a.b", "c"; without a dot the suffix is empty.
// Pre: not empty (20).
void SplitFileName(std::u16string_view name, std::u16string& prefix, std::u16string& suffix);

}  // namespace VexohostFiles
