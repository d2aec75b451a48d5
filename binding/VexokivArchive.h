#pragma once
// The resource archive packed at the end of the executable, read once at start-up.
//
// Layout (integers 32-bit little-endian, texts UTF-16LE and 0-terminated):
//   ... file contents ... table ... trailer
//   trailer (last 12 bytes): magic 0x12681268, version 1, absolute offset of the table
//   table: entry count, then per entry: location path ("App/HtDocs", "" for the
//          program's folder), file name, offset of the bytes, length, year, month, day,
//          hour, minute, second of the modification time.
// In memory the table becomes a tree of locations; each location's files form a list
// in the reverse of the table's order (entries are inserted at the head), which the
// packer makes ascending by writing each location's entries in descending order.
//
// Names are compared after folding: "a".."z" and U+00E0..U+00FE (not U+00F7) to upper
// case. A table that does not fit the file is no archive: the program then runs with
// the disk alone.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace VexokivArchive {

constexpr uint32_t magic = 0x12681268;
constexpr uint32_t version = 1;
constexpr int trailerSize = 12;

struct Entry {
  std::u16string path, name;
  uint32_t offset = 0, length = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::shared_ptr<Entry> next;
};
using EntryPtr = std::shared_ptr<Entry>;

struct Location {
  std::u16string name;  // this level's name, as first stored
  std::vector<std::unique_ptr<Location>> children;
  EntryPtr files;  // ascending when the packer wrote descending
};

// Splits a path into its levels: "/" and "\" separate, empty levels ("a//b", a leading
// "/") vanish. The views point into `path`.
std::vector<std::u16string_view> Levels(std::u16string_view path);

// Inline, with the format constants above, for the packer, which is built without the
// layers' libraries.
inline char16_t Fold(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  return c;
}

// Compares two names after folding: < 0, 0, > 0.
inline int CompareFolded(std::u16string_view a, std::u16string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    char16_t x = Fold(a[i]), y = Fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

class Archive {
 public:
  ~Archive();
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // The archive at the end of the file, or nil when it has none (or an invalid one).
  static std::shared_ptr<Archive> Open(const std::string& exePath);

  // A location by its path relative to the program's folder ("" is the folder itself;
  // "/" and "\" separate levels); nil when the archive has no such location.
  const Location* Loc(std::u16string_view path) const;
  // The packed file `name` in location `path`, or nil.
  const Entry* Find(std::u16string_view path, std::u16string_view name) const;
  // Reads up to `len` bytes of the entry's contents from position `pos` on; returns the
  // number of bytes read (fewer at the end of the entry).
  int Read(const Entry& e, uint32_t pos, uint8_t* buf, int len) const;
  const std::string& ExePath() const { return exePath_; }

 private:
  Archive() = default;
  bool Load();

  std::string exePath_;
  int fd_ = -1;
  Location root_;
};
using ArchivePtr = std::shared_ptr<Archive>;

// The running program's archive (nil without one), opened on first use.
const ArchivePtr& Program();
// Opens the program's archive at start-up, before any module reads a file.
void Init();

}  // namespace VexokivArchive
