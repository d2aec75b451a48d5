/*
 * Reads the resource archive appended to the executable. Open opens the file and calls Load, which
 * checks the trailer, reads the whole table at once and turns each entry into a node of a tree of
 * locations, inserting the entry at the head of that location's file list. Loc and Find walk that
 * tree with folded name comparison. Read fetches an entry's bytes with pread from the descriptor
 * kept open since Open, so reads share no file position. Program opens the running program's
 * archive once, and Init forces that at start-up.
 */
#include "binding/VexokivArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/Process.h"

namespace VexokivArchive {

namespace {

// Bounds on what a table may declare, so that a damaged file cannot make start-up
// allocate without end.
constexpr uint32_t maxEntries = 1u << 20;
constexpr std::size_t maxNameChars = 4096;
constexpr uint32_t entryFixedBytes = 10 * 4;  // offset, length, six time values

// Reads little-endian integers and UTF-16LE texts from the table bytes.
class TableReader {
 public:
  explicit TableReader(const std::vector<uint8_t>& b) : b_(b) {}

  bool U32(uint32_t& v) {
    // pos_ only advances after a successful bounds check, so it never exceeds the size and this
    // subtraction cannot wrap.
    if (b_.size() - pos_ < 4) return false;
    v = static_cast<uint32_t>(b_[pos_]) | static_cast<uint32_t>(b_[pos_ + 1]) << 8 |
        static_cast<uint32_t>(b_[pos_ + 2]) << 16 | static_cast<uint32_t>(b_[pos_ + 3]) << 24;
    pos_ += 4;
    return true;
  }
  bool Int(int& v) {
    uint32_t u = 0;
    if (!U32(u)) return false;
    // Reinterprets the 32 bits as signed, so 0xFFFFFFFF becomes -1.
    v = static_cast<int>(static_cast<int32_t>(u));
    return true;
  }
  bool Text(std::u16string& s) {
    s.clear();
    for (;;) {
      // A name longer than maxNameChars units, or one that reaches the end of the table without
      // its 0 terminator, fails the whole load.
      if (b_.size() - pos_ < 2 || s.size() > maxNameChars) return false;
      auto c = static_cast<char16_t>(b_[pos_] | b_[pos_ + 1] << 8);
      pos_ += 2;
      if (c == 0) return true;
      s.push_back(c);
    }
  }

 private:
  const std::vector<uint8_t>& b_;
  std::size_t pos_ = 0;
};

uint32_t LittleEndian(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// pread may return fewer bytes than asked, so the loop continues from where it stopped; end of
// file (0) or an error (-1) yields false.
bool ReadFully(int fd, uint64_t offset, uint8_t* buf, std::size_t len) {
  while (len > 0) {
    ssize_t n = pread(fd, buf, len, static_cast<off_t>(offset));
    if (n <= 0) return false;
    buf += n;
    offset += static_cast<uint64_t>(n);
    len -= static_cast<std::size_t>(n);
  }
  return true;
}

// A linear scan that returns the first child whose name matches after folding, so "htdocs" and
// "HtDocs" are the same level.
Location* Child(const Location& loc, std::u16string_view name) {
  for (const auto& c : loc.children)
    if (CompareFolded(c->name, name) == 0) return c.get();
  return nullptr;
}

}  // namespace

std::vector<std::u16string_view> Levels(std::u16string_view path) {
  std::vector<std::u16string_view> levels;
  std::size_t beg = 0;
  // Using <= processes the last segment. For "a//b": "a" is pushed, the empty run at 2 is skipped,
  // then "b" is pushed, and beg becomes 5 and stops the loop. An empty path yields no levels,
  // meaning the root.
  while (beg <= path.size()) {
    std::size_t end = path.find_first_of(u"/\\", beg);
    if (end == std::u16string_view::npos) end = path.size();
    if (end > beg) levels.push_back(path.substr(beg, end - beg));
    beg = end + 1;
  }
  return levels;
}

Archive::~Archive() {
  if (fd_ >= 0) close(fd_);
}

std::shared_ptr<Archive> Archive::Open(const std::string& exePath) {
  // The constructor is private, so make_shared cannot reach it.
  std::shared_ptr<Archive> a(new Archive());
  a->exePath_ = exePath;
  a->fd_ = open(exePath.c_str(), O_RDONLY | O_CLOEXEC);
  // On failure the partly built archive is dropped, and its destructor closes the descriptor if it
  // was opened.
  if (a->fd_ < 0 || !a->Load()) return nullptr;
  return a;
}

bool Archive::Load() {
  struct stat st {};
  if (fstat(fd_, &st) != 0 || st.st_size < trailerSize) return false;
  const auto size = static_cast<uint64_t>(st.st_size);
  uint8_t trailer[trailerSize];
  if (!ReadFully(fd_, size - trailerSize, trailer, trailerSize)) return false;
  if (LittleEndian(trailer) != magic || LittleEndian(trailer + 4) != version) return false;
  const uint64_t tableOffset = LittleEndian(trailer + 8);
  // The table must start before the trailer and leave room for at least its 4-byte count.
  if (tableOffset + 4 > size - trailerSize) return false;
  std::vector<uint8_t> table(static_cast<std::size_t>(size - trailerSize - tableOffset));
  if (!ReadFully(fd_, tableOffset, table.data(), table.size())) return false;

  TableReader rd(table);
  uint32_t count = 0;
  // Capping count at 2^20 keeps count*40 below about 42 million, within uint32. Each entry needs
  // at least 40 fixed bytes, so a 1000-byte table can declare at most 25 entries.
  if (!rd.U32(count) || count > maxEntries || count * entryFixedBytes > table.size()) return false;
  for (uint32_t i = 0; i < count; ++i) {
    auto e = std::make_shared<Entry>();
    if (!rd.Text(e->path) || !rd.Text(e->name) || !rd.U32(e->offset) || !rd.U32(e->length) ||
        !rd.Int(e->year) || !rd.Int(e->month) || !rd.Int(e->day) || !rd.Int(e->hour) ||
        !rd.Int(e->minute) || !rd.Int(e->second))
      return false;
    // Widening to 64 bits keeps offset+length from wrapping, and the entry's bytes must end at or
    // before the table.
    if (e->name.empty() || uint64_t{e->offset} + e->length > tableOffset) return false;
    Location* loc = &root_;
    // Missing levels are created along the way. Each keeps the spelling of the first entry that
    // named it.
    for (std::u16string_view level : Levels(e->path)) {
      Location* c = Child(*loc, level);
      if (c == nullptr) {
        loc->children.push_back(std::make_unique<Location>());
        c = loc->children.back().get();
        c->name = std::u16string(level);
      }
      loc = c;
    }
    // Head insertion leaves each list in the reverse of the table order.
    e->next = loc->files;
    loc->files = e;
  }
  return true;
}

const Location* Archive::Loc(std::u16string_view path) const {
  const Location* loc = &root_;
  for (std::u16string_view level : Levels(path)) {
    loc = Child(*loc, level);
    if (loc == nullptr) return nullptr;
  }
  return loc;
}

const Entry* Archive::Find(std::u16string_view path, std::u16string_view name) const {
  const Location* loc = Loc(path);
  if (loc == nullptr) return nullptr;
  for (const Entry* e = loc->files.get(); e != nullptr; e = e->next.get()) {
    int c = CompareFolded(e->name, name);
    if (c == 0) return e;
    // The early stop is right only when this list is ascending in folded order, which holds when
    // the packer wrote this location's entries in descending order.
    if (c > 0) return nullptr;  // the list is ascending: the name is not there
  }
  return nullptr;
}

int Archive::Read(const Entry& e, uint32_t pos, uint8_t* buf, int len) const {
  // An empty request, a position at or past the end, and a failed read all return 0.
  if (pos >= e.length || len <= 0) return 0;
  // For example, length 100, pos 90 and len 64 give n = 10.
  uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(len), e.length - pos);
  if (!ReadFully(fd_, uint64_t{e.offset} + pos, buf, n)) return 0;
  return static_cast<int>(n);
}

const ArchivePtr& Program() {
  // A function-local static is initialised once, even with concurrent callers. A failed open stays
  // nil for the rest of the run.
  static const ArchivePtr a = Archive::Open(Process::ToUtf8(Process::ExePath()));
  return a;
}

void Init() { Program(); }

}  // namespace VexokivArchive
