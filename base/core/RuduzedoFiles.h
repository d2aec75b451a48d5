#pragma once
// Byte files with readers and writers, and the in-memory implementation that serves as
// every receive buffer, send buffer, response body and upload. Files on disk extend the
// same abstract classes (host file service).
//
// Positions and lengths are byte counts. Reading past the end never traps: the reader's
// `eof` is set and 0 is returned. Positions outside the file are programming errors.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace RuduzedoFiles {

using Byte = std::uint8_t;

// Whether buf[beg .. beg+len) lies within a buffer of `size` bytes: the precondition of
// every block transfer.
bool BlockArgsOk(std::size_t size, int beg, int len);

class Reader;
class Writer;

class File {
 public:
  virtual ~File() = default;
  virtual int Len() const = 0;
  // A new reader / writer at position 0.
  virtual std::shared_ptr<Reader> RdNew() = 0;
  virtual std::shared_ptr<Writer> WrNew() = 0;
};
using FilePtr = std::shared_ptr<File>;

class Reader {
 public:
  // TRUE when the most recent read found no byte (a block read: not all bytes).
  // Cleared by every read that finds its bytes and by `PosSet`.
  bool eof = false;

  virtual ~Reader() = default;
  virtual std::shared_ptr<RuduzedoFiles::File> File() const = 0;
  virtual int Pos() const = 0;
  virtual void PosSet(int pos) = 0;  // pre: 0 <= pos < Len (20)
  // The byte at the position, which then advances; 0 with `eof` set at the end.
  virtual Byte Read() = 0;
  // Reads `len` bytes into buf[beg .. beg+len); bytes missing at the end are 0 and set
  // `eof`. Pre: 0 <= beg, 0 <= len, beg + len <= buf.size() (20).
  virtual void ReadBlock(std::span<Byte> buf, int beg, int len);
};
using ReaderPtr = std::shared_ptr<Reader>;

class Writer {
 public:
  virtual ~Writer() = default;
  virtual std::shared_ptr<RuduzedoFiles::File> File() const = 0;
  virtual int Pos() const = 0;
  virtual void PosSet(int pos) = 0;  // pre: 0 <= pos <= Len (20)
  // Overwrites the byte at the position (extending the file at its end) and advances.
  virtual void Write(Byte b) = 0;
  // Writes buf[beg .. beg+len). Pre: 0 <= beg, 0 <= len, beg + len <= buf.size() (20).
  virtual void WriteBlock(std::span<const Byte> buf, int beg, int len);
};
using WriterPtr = std::shared_ptr<Writer>;

class Factory {
 public:
  virtual ~Factory() = default;
  virtual FilePtr Temp() = 0;  // a new empty temporary file
};
using FactoryPtr = std::shared_ptr<Factory>;

// The current factory; the memory factory after `Init`.
extern FactoryPtr factory;
void Set(FactoryPtr f);  // pre: f not nil (20)

// ---- Memory implementation ----

constexpr int memBlockSize = 512;

struct MemData {
  std::array<Byte, memBlockSize> byte{};
};

// A chain of 512-byte blocks that grows at its end; blocks live as long as the file, so
// appending never copies content and readers may follow a growing file.
class MemFile : public File, public std::enable_shared_from_this<MemFile> {
 public:
  std::vector<std::unique_ptr<MemData>> data;  // data[i] holds bytes i*512 ..
  int len = 0;

  int Len() const override { return len; }
  std::shared_ptr<Reader> RdNew() override;
  std::shared_ptr<Writer> WrNew() override;
};

// What memory readers and writers share: the file and a position kept as a block and
// an index within it.
template <class Base>
class MemRider : public Base {
 public:
  explicit MemRider(std::shared_ptr<MemFile> f) : file(std::move(f)) {}

  std::shared_ptr<MemFile> file;
  int block = 0;     // index of the current block
  int blockPos = 0;  // index within it

  std::shared_ptr<RuduzedoFiles::File> File() const override { return file; }
  int Pos() const override { return block * memBlockSize + blockPos; }

 protected:
  void Seek(int pos) {
    block = pos / memBlockSize;
    blockPos = pos % memBlockSize;
  }
  // Advances by `n` bytes, which end at the end of the current block at the latest.
  void Advance(int n) {
    blockPos += n;
    if (blockPos < memBlockSize) return;
    ++block;
    blockPos = 0;
  }
};

class MemReader : public MemRider<Reader> {
 public:
  using MemRider::MemRider;

  void PosSet(int pos) override;
  Byte Read() override;
  void ReadBlock(std::span<Byte> buf, int beg, int len) override;
};

class MemWriter : public MemRider<Writer> {
 public:
  using MemRider::MemRider;

  void PosSet(int pos) override;
  void Write(Byte b) override;
  void WriteBlock(std::span<const Byte> buf, int beg, int len) override;
};

class MemFactory : public Factory {
 public:
  FilePtr Temp() override;
};

std::shared_ptr<MemFile> MemFileNew();

// Installs the memory factory unless another one was set before.
void Init();

}  // namespace RuduzedoFiles
