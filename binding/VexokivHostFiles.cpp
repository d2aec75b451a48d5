/*
 * Implements the host file factory over POSIX calls, with an archive packed into the executable
 * behind the disk. `DiskFactory` turns names into disk paths by case-insensitive matching and
 * opens disk files under `flock` locks. When no disk file exists, it falls back to the archive's
 * entries, whose writers discard bytes. `DiskFile` holds written bytes in one contiguous pending
 * run and writes it out before reads, length queries, syncs and closes. Each write bumps
 * `generation`, which tells a `DiskReader` that its cached block is stale. Readers and writers of
 * both kinds keep their file and position in `Rider`.
 */
#include "binding/VexokivHostFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "platform/Process.h"

namespace VexokivHostFiles {

namespace {

using RuduzedoFiles::Byte;
using VexohostFiles::FilePtr;

// `readBufferSize` is the block a `DiskReader` caches per refill. Once the pending run reaches
// `maxPendingWrite` (65536 bytes), it is written out.
constexpr int readBufferSize = 4096;
constexpr std::size_t maxPendingWrite = 64 * 1024;

std::string Utf8(std::u16string_view s) { return Process::ToUtf8(s); }
std::u16string Utf16(std::string_view s) { return Process::FromUtf8(s); }

// `tm_year` counts from 1900 and `tm_mon` from zero, hence the additions. Milliseconds are 0
// because `time_t` holds whole seconds.
RuduzedoDates::Stamp StampOf(time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return RuduzedoDates::Stamp{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                              tm.tm_min,         tm.tm_sec,     0};
}

// The kind of a failed write or sync, from its errno.
VexohostFiles::File::Failure FailureOf(int err) {
  using F = VexohostFiles::File::Failure;
  // Quota and file-size limits count as lack of space, and a read-only file system counts as lack
  // of permission. Every other errno becomes `io`.
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return F::noSpace;
    case EACCES:
    case EPERM:
    case EROFS:
      return F::noPermission;
    default:
      return F::io;
  }
}

// Retries `pwrite` on EINTR and continues after partial writes: for 10 bytes of which `pwrite`
// takes 6, the next call writes the remaining 4 at `at + 6`. When it returns false, errno holds
// the cause for `FailureOf`.
bool WriteFully(int fd, const Byte* p, std::size_t n, off_t at) {
  while (n > 0) {
    ssize_t w = pwrite(fd, p, n, at);
    if (w < 0 && errno == EINTR) continue;
    if (w == 0) errno = ENOSPC;  // nothing taken and no reason given: the device is full
    if (w <= 0) return false;
    p += w;
    at += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// What every reader and writer of a file of type `F` keeps: the file and a position.
template <class Base, class F>
class Rider : public Base {
 public:
  explicit Rider(std::shared_ptr<F> f) : file_(std::move(f)) {}

  std::shared_ptr<RuduzedoFiles::File> File() const override { return file_; }
  int Pos() const override { return pos_; }
  // Positions from 0 to `Len()` inclusive are allowed; anything else traps with code 20. For
  // reader bases only, repositioning also clears `eof`, so reading resumes after a seek.
  void PosSet(int pos) override {
    Ruduzedo::Pre(pos >= 0 && pos <= file_->Len(), 20);
    pos_ = pos;
    if constexpr (std::is_base_of_v<RuduzedoFiles::Reader, Base>) this->eof = false;
  }

 protected:
  std::shared_ptr<F> file_;
  int pos_ = 0;
};

// ---- Files on disk ----

// Written bytes wait in one contiguous run per file and reach the disk when a read,
// a length query, a write elsewhere, `Flush` or `Close` needs them there. Readers keep
// a block of the file and refill it when the file has changed since (`generation`).
class DiskFile : public VexohostFiles::File, public std::enable_shared_from_this<DiskFile> {
 public:
  DiskFile(int fd, bool readOnly) : fd_(fd), readOnly_(readOnly) {}
  ~DiskFile() override { Close(); }

  // Pending bytes are written first because `fstat` only counts bytes already on disk. The
  // `const_cast` allows this state change in a const query. A closed file, or a failed `fstat`,
  // reports 0.
  int Len() const override {
    const_cast<DiskFile*>(this)->WritePending();
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0) return 0;
    return static_cast<int>(st.st_size);
  }
  std::shared_ptr<RuduzedoFiles::Reader> RdNew() override;
  std::shared_ptr<RuduzedoFiles::Writer> WrNew() override;
  // Repeated calls do nothing once `fd_` is -1. Bumping `generation` makes every reader refill,
  // and that refill reads 0 bytes from the closed descriptor, so the reader reaches its end.
  void Close() override {
    if (fd_ < 0) return;
    WritePending();
    close(fd_);  // also releases the lock
    fd_ = -1;
    ++generation;
  }
  void Flush() override { WritePending(); }
  // An earlier failed write makes every later `Sync` fail without syncing. A closed or read-only
  // file reports success. `fdatasync` is retried on EINTR, and its failure kind is recorded.
  bool Sync() override {
    WritePending();
    if (writeFailed_) return false;
    if (fd_ < 0 || readOnly_) return true;
    int r;
    do {
      r = fdatasync(fd_);
    } while (r != 0 && errno == EINTR);
    if (r != 0) failure_ = FailureOf(errno);
    return r == 0;
  }
  Failure LastFailure() const override { return failure_; }
  // Pending bytes are discarded rather than written. On success, the sticky write failure is
  // cleared; no other method resets it. `generation` is bumped before `ftruncate`, so readers
  // refill even if truncation fails.
  bool Truncate(int len) override {
    if (fd_ < 0 || readOnly_ || len < 0) return false;
    pending_.clear();
    ++generation;
    if (ftruncate(fd_, len) != 0) return false;
    writeFailed_ = false;
    failure_ = Failure::none;
    return true;
  }

  // Reads up to `len` bytes at `pos`; the number read.
  int ReadAt(int pos, Byte* buf, int len) {
    // Writing pending bytes first makes bytes just written through a `DiskWriter` visible to this
    // read. An error or the end of the file yields 0.
    WritePending();
    if (fd_ < 0 || len <= 0) return 0;
    ssize_t n;
    do {
      n = pread(fd_, buf, static_cast<std::size_t>(len), pos);
    } while (n < 0 && errno == EINTR);
    return n > 0 ? static_cast<int>(n) : 0;
  }
  void WriteAt(int pos, const Byte* p, int len) {
    if (readOnly_ || fd_ < 0 || len <= 0) return;
    // Keeps the pending run contiguous. With 20 bytes pending at 100, a write at 120 appends, but
    // a write at 50 first writes the run out and then starts a new run at 50.
    if (!pending_.empty() && pendingPos_ + static_cast<int>(pending_.size()) != pos) WritePending();
    if (pending_.empty()) pendingPos_ = pos;
    pending_.insert(pending_.end(), p, p + len);
    ++generation;
    if (pending_.size() >= maxPendingWrite) WritePending();
  }

  // Public so that readers can compare it with the value their buffer was filled under.
  uint64_t generation = 0;

 private:
  // The run is cleared even when writing fails, so those bytes are dropped. The failure is kept in
  // `writeFailed_` and `failure_`.
  void WritePending() {
    if (pending_.empty()) return;
    if (fd_ >= 0 && !WriteFully(fd_, pending_.data(), pending_.size(), pendingPos_)) {
      writeFailed_ = true;
      failure_ = FailureOf(errno);
    }
    pending_.clear();
  }

  int fd_;
  bool readOnly_;
  bool writeFailed_ = false;  // sticky: later bytes would follow a gap
  Failure failure_ = Failure::none;
  std::vector<Byte> pending_;
  int pendingPos_ = 0;
};

class DiskReader : public Rider<VexohostFiles::Reader, DiskFile> {
 public:
  using Rider::Rider;

  // Returns 0 with `eof` set at the end of the file. Otherwise it indexes the cached block by
  // offset: with `bufPos_` 4096 and `pos_` 4100 it returns `buf_[4]` and moves `pos_` to 4101.
  Byte Read() override {
    if (!Fill()) {
      eof = true;
      return 0;
    }
    eof = false;
    return buf_[static_cast<std::size_t>(pos_++ - bufPos_)];
  }
  // Bypasses the cached block and reads straight from the file. Bytes not read are zeroed: for
  // `len` 10 with 6 read, `beg+6` through `beg+9` become 0 and `eof` is set.
  void ReadBlock(std::span<Byte> buf, int beg, int len) override {
    Ruduzedo::Pre(RuduzedoFiles::BlockArgsOk(buf.size(), beg, len), 20);
    int n = file_->ReadAt(pos_, buf.data() + beg, len);
    pos_ += n;
    std::fill(buf.begin() + beg + n, buf.begin() + beg + len, Byte{0});
    eof = n < len;
  }

 private:
  // Makes the byte at `pos_` available in the buffer; false at the end of the file.
  bool Fill() {
    // The block is reused only when the file has not changed since it was filled and `pos_` lies
    // inside it. Otherwise a new block is read starting at `pos_`.
    bool fresh = gen_ == file_->generation && pos_ >= bufPos_ &&
                 pos_ < bufPos_ + static_cast<int>(buf_.size());
    if (fresh) return true;
    buf_.resize(readBufferSize);
    int n = file_->ReadAt(pos_, buf_.data(), readBufferSize);
    buf_.resize(static_cast<std::size_t>(n));
    bufPos_ = pos_;
    gen_ = file_->generation;
    return n > 0;
  }

  std::vector<Byte> buf_;
  int bufPos_ = 0;
  uint64_t gen_ = 0;
};

class DiskWriter : public Rider<VexohostFiles::Writer, DiskFile> {
 public:
  using Rider::Rider;

  // `pos_` advances even when `WriteAt` drops the byte (read-only or closed file).
  void Write(Byte b) override {
    file_->WriteAt(pos_, &b, 1);
    ++pos_;
  }
  void WriteBlock(std::span<const Byte> buf, int beg, int len) override {
    Ruduzedo::Pre(RuduzedoFiles::BlockArgsOk(buf.size(), beg, len), 20);
    file_->WriteAt(pos_, buf.data() + beg, len);
    pos_ += len;
  }
};

// `shared_from_this` requires the `DiskFile` to be owned by a `shared_ptr`, as it is for every
// file made here.
std::shared_ptr<RuduzedoFiles::Reader> DiskFile::RdNew() {
  return std::make_shared<DiskReader>(shared_from_this());
}
std::shared_ptr<RuduzedoFiles::Writer> DiskFile::WrNew() {
  return std::make_shared<DiskWriter>(shared_from_this());
}

// ---- Packed files ----

class PackedFile : public VexohostFiles::File, public std::enable_shared_from_this<PackedFile> {
 public:
  PackedFile(VexokivArchive::ArchivePtr a, const VexokivArchive::Entry* e)
      : archive(std::move(a)), entry(e) {}

  // The length comes from the archive entry; the archive is never written, so it does not change.
  int Len() const override { return static_cast<int>(entry->length); }
  std::shared_ptr<RuduzedoFiles::Reader> RdNew() override;
  std::shared_ptr<RuduzedoFiles::Writer> WrNew() override;
  // Nothing is buffered or held open, so closing and flushing do nothing.
  void Close() override {}
  void Flush() override {}

  VexokivArchive::ArchivePtr archive;  // keeps the entry alive
  const VexokivArchive::Entry* entry;
};

class PackedReader : public Rider<VexohostFiles::Reader, PackedFile> {
 public:
  using Rider::Rider;

  // Goes through `ReadBlock` with one byte, so at the end it returns 0 and sets `eof`.
  Byte Read() override {
    Byte b = 0;
    ReadBlock(std::span<Byte>(&b, 1), 0, 1);
    return b;
  }
  void ReadBlock(std::span<Byte> buf, int beg, int len) override {
    Ruduzedo::Pre(RuduzedoFiles::BlockArgsOk(buf.size(), beg, len), 20);
    int n = file_->archive->Read(*file_->entry, static_cast<uint32_t>(pos_), buf.data() + beg, len);
    pos_ += n;
    std::fill(buf.begin() + beg + n, buf.begin() + beg + len, Byte{0});
    eof = n < len;
  }
};

// Writing into a packed file has no effect on the archive.
class NullWriter : public Rider<VexohostFiles::Writer, RuduzedoFiles::File> {
 public:
  using Rider::Rider;

  void Write(Byte) override {}
  void WriteBlock(std::span<const Byte> buf, int beg, int len) override {
    Ruduzedo::Pre(RuduzedoFiles::BlockArgsOk(buf.size(), beg, len), 20);
  }
};

std::shared_ptr<RuduzedoFiles::Reader> PackedFile::RdNew() {
  return std::make_shared<PackedReader>(shared_from_this());
}
std::shared_ptr<RuduzedoFiles::Writer> PackedFile::WrNew() {
  return std::make_shared<NullWriter>(shared_from_this());
}

// ---- Names ----

// The names in a disk folder (UTF-16), or none when it cannot be listed.
std::vector<std::u16string> ListFolder(const std::string& folder) {
  std::vector<std::u16string> names;
  DIR* d = opendir(folder.empty() ? "/" : folder.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    std::string_view n(e->d_name);
    if (n == "." || n == "..") continue;
    names.push_back(Utf16(n));
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// `lstat` is used, so a dangling symbolic link also counts as existing.
bool Exists(const std::string& p) {
  struct stat st {};
  return lstat(p.c_str(), &st) == 0;
}

// Stores a folder's entries on the device, so that a rename or removal in it outlives a
// power failure (the data file's start-up relies on their order).
void SyncFolderOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  // For "/a/b/c" the folder is "/a/b", for "/c" it is "/", and for "c" it is ".".
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Errors from `fsync` are ignored; the rename or removal has already succeeded.
  fsync(fd);
  close(fd);
}

class DiskFactory : public VexohostFiles::Factory {
 public:
  // Trailing slashes are stripped but a lone "/" is kept: "/opt/app//" becomes "/opt/app".
  DiskFactory(std::u16string folder, VexokivArchive::ArchivePtr archive)
      : folder_(std::move(folder)), archive_(std::move(archive)) {
    while (folder_.size() > 1 && folder_.back() == u'/') folder_.pop_back();
  }

  // The file is created under `TMPDIR`, or "/tmp" when that is unset or empty, and unlinked at
  // once. It is not locked.
  FilePtr Temp() override {
    const char* dir = std::getenv("TMPDIR");
    std::string tmpl =
        std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/praxoria-XXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0) return nullptr;
    unlink(tmpl.c_str());  // anonymous: gone when closed
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    return std::make_shared<DiskFile>(fd, false);
  }

  // Only disk files can be removed; an `unlink` of a name that exists only in the archive fails
  // and changes nothing.
  void Delete(std::u16string_view pathAndName) override {
    if (pathAndName.empty()) return;
    std::string p = ResolveDisk(pathAndName);
    if (unlink(p.c_str()) == 0) SyncFolderOf(p);
  }

  // Disk subfolders come first (`stat` follows links), followed by archive children whose names
  // are not already present when case is ignored. The list is built from the back so that its head
  // is the first name.
  VexohostFiles::DirInfoPtr DirList(std::u16string_view path) override {
    std::vector<std::u16string> names;
    std::string disk = ResolveDisk(path);
    for (const auto& n : ListFolder(disk)) {
      struct stat st {};
      if (stat((disk + "/" + Utf8(n)).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) names.push_back(n);
    }
    if (const VexokivArchive::Location* loc = PackedLocation(path)) {
      for (const auto& c : loc->children)
        if (!Contains(names, c->name)) names.push_back(c->name);
    }
    VexohostFiles::DirInfoPtr head;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
      auto d = std::make_shared<VexohostFiles::DirInfo>();
      d->name.SetCut(*it);
      d->next = head;
      head = d;
    }
    return head;
  }

  // Only regular disk files are listed, with their length cut to `int`. An archive entry is
  // skipped when a disk file of the same name, ignoring case, was listed.
  VexohostFiles::FileInfoPtr FileList(std::u16string_view path) override {
    std::vector<VexohostFiles::FileInfo> infos;
    std::string disk = ResolveDisk(path);
    std::vector<std::u16string> names;
    for (const auto& n : ListFolder(disk)) {
      struct stat st {};
      if (stat((disk + "/" + Utf8(n)).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      VexohostFiles::FileInfo fi;
      fi.name.SetCut(n);
      fi.len = static_cast<int>(st.st_size);
      fi.modified = StampOf(st.st_mtime);
      infos.push_back(fi);
      names.push_back(n);
    }
    if (const VexokivArchive::Location* loc = PackedLocation(path)) {
      for (auto* e = loc->files.get(); e != nullptr; e = e->next.get()) {
        if (Contains(names, e->name)) continue;
        VexohostFiles::FileInfo fi;
        fi.name.SetCut(e->name);
        fi.len = static_cast<int>(e->length);
        fi.modified = ExeTime(*e);
        infos.push_back(fi);
      }
    }
    VexohostFiles::FileInfoPtr head;
    for (auto it = infos.rbegin(); it != infos.rend(); ++it) {
      auto f = std::make_shared<VexohostFiles::FileInfo>(*it);
      f->next = head;
      head = f;
    }
    return head;
  }

  // Parent folders are created first. The file is emptied only after the exclusive non-blocking
  // lock is held, so a file locked by another program is left intact and null is returned.
  FilePtr FileNew(std::u16string_view pathAndName) override {
    if (pathAndName.empty()) return nullptr;
    std::string p = ResolveDisk(pathAndName);
    MakeFolders(p);
    int fd = open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ftruncate(fd, 0) != 0) {
      close(fd);
      return nullptr;
    }
    return std::make_shared<DiskFile>(fd, false);
  }

  // A shared open is read-only with `LOCK_SH`; an exclusive open is read-write with `LOCK_EX`;
  // either returns null when the lock is taken. A disk entry that is not a regular file gives null
  // without consulting the archive. Only when `stat` fails is the archive searched.
  FilePtr FileOpen(std::u16string_view pathAndName, bool shared) override {
    if (pathAndName.empty()) return nullptr;
    std::string p = ResolveDisk(pathAndName);
    struct stat st {};
    if (stat(p.c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode)) return nullptr;
      int fd = open(p.c_str(), (shared ? O_RDONLY : O_RDWR) | O_CLOEXEC);
      if (fd < 0) return nullptr;
      if (flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        close(fd);
        return nullptr;
      }
      return std::make_shared<DiskFile>(fd, shared);
    }
    std::u16string dir, name;
    if (!PackedPart(pathAndName, dir, name)) return nullptr;
    const VexokivArchive::Entry* e = archive_->Find(dir, name);
    if (e == nullptr) return nullptr;
    return std::make_shared<PackedFile>(archive_, e);
  }

  // Both names resolve within the same folder; an empty `path` means the program's folder. The
  // destination's folder is synced after success.
  void Rename(std::u16string_view path, std::u16string_view oldName,
              std::u16string_view newName) override {
    Ruduzedo::Pre(!oldName.empty(), 20);
    Ruduzedo::Pre(!newName.empty(), 21);
    std::u16string base(path);
    if (!base.empty()) base.push_back(u'/');
    std::string from = ResolveDisk(base + std::u16string(oldName));
    std::string to = ResolveDisk(base + std::u16string(newName));
    if (rename(from.c_str(), to.c_str()) == 0) SyncFolderOf(to);
  }

  std::u16string FullName(std::u16string_view pathAndName) override {
    return Utf16(ResolveDisk(pathAndName));
  }

 private:
  // Compares names after `Lowered`, so "Readme" matches "README".
  static bool Contains(const std::vector<std::u16string>& names, std::u16string_view n) {
    const std::u16string want = RuduzedoStrings::Lowered(n);
    return std::any_of(names.begin(), names.end(), [&](const std::u16string& x) {
      return RuduzedoStrings::Lowered(x) == want;
    });
  }

  bool IsAbsolute(std::u16string_view p) const { return !p.empty() && (p[0] == u'/'); }

  // The disk path of a name: absolute, every existing level in its real letter case.
  std::string ResolveDisk(std::u16string_view name) const {
    std::u16string abs =
        IsAbsolute(name) ? std::u16string(name) : folder_ + u"/" + std::u16string(name);
    std::string cur;
    bool matching = true;  // stops at the first level that does not exist
    for (std::u16string_view level : VexokivArchive::Levels(abs)) {
      std::string exact = cur + "/" + Utf8(level);
      if (!matching || level == u"." || level == u".." || Exists(exact)) {
        cur = exact;
        continue;
      }
      std::u16string want = RuduzedoStrings::Lowered(level);
      std::string found;
      for (const auto& n : ListFolder(cur))
        if (RuduzedoStrings::Lowered(n) == want) {
          found = Utf8(n);
          break;
        }
      if (found.empty()) {
        matching = false;
        cur = exact;
      } else {
        cur += "/" + found;
      }
    }
    return cur.empty() ? "/" : cur;
  }

  // Folder and name of a name inside the program's folder, relative to it, for the
  // archive; false outside it or without an archive.
  bool PackedPart(std::u16string_view pathAndName, std::u16string& dir, std::u16string& name) {
    if (archive_ == nullptr) return false;
    std::u16string rel;
    if (!Relative(pathAndName, rel) || rel.empty()) return false;
    VexohostFiles::SplitPath(rel, dir, name);
    return !name.empty();
  }

  // Relative names are returned as given. Absolute ones must start with `folder_` followed by "/":
  // with "/opt/app", "/opt/app/res/a" gives "res/a" and "/opt/other" gives false.
  bool Relative(std::u16string_view p, std::u16string& rel) const {
    if (!IsAbsolute(p)) {
      rel.assign(p);
      return true;
    }
    std::u16string prefix = folder_ + u"/";
    if (p.size() < prefix.size() || p.substr(0, prefix.size()) != prefix) return false;
    rel.assign(p.substr(prefix.size()));
    return true;
  }

  const VexokivArchive::Location* PackedLocation(std::u16string_view path) const {
    std::u16string rel;
    if (archive_ == nullptr || !Relative(path, rel)) return nullptr;
    return archive_->Loc(rel);
  }

  // Packed files are listed with the executable's modification time (read once); if
  // the executable cannot be found any more, with their stored time.
  RuduzedoDates::Stamp ExeTime(const VexokivArchive::Entry& e) {
    // `exeTimeKnown_` makes the `stat` happen once per factory, even when it fails.
    if (!exeTimeKnown_) {
      struct stat st {};
      exeTimeKnown_ = true;
      exeTimeFound_ = stat(archive_->ExePath().c_str(), &st) == 0;
      if (exeTimeFound_) exeTime_ = StampOf(st.st_mtime);
    }
    if (exeTimeFound_) return exeTime_;
    return RuduzedoDates::Stamp{e.year, e.month, e.day, e.hour, e.minute, e.second, 0};
  }

  static void MakeFolders(const std::string& filePath) {
    // Creates each prefix ending before a '/', skipping the root and ignoring errors such as an
    // existing folder: for "/a/b/c.txt" it creates "/a", then "/a/b".
    for (std::size_t i = 1; i < filePath.size(); ++i)
      if (filePath[i] == '/') mkdir(filePath.substr(0, i).c_str(), 0755);
  }

  std::u16string folder_;
  VexokivArchive::ArchivePtr archive_;
  bool exeTimeKnown_ = false, exeTimeFound_ = false;
  RuduzedoDates::Stamp exeTime_;
};

}  // namespace

VexohostFiles::FactoryPtr NewAt(const std::u16string& programFolder,
                                VexokivArchive::ArchivePtr archive) {
  return std::make_shared<DiskFactory>(programFolder, std::move(archive));
}

// The factory for the running program, built from its folder and its packed archive.
VexohostFiles::FactoryPtr New() { return NewAt(Process::AppFolder(), VexokivArchive::Program()); }

}  // namespace VexokivHostFiles
