/*
 * Moves bytes between caller buffers and files. The default block transfers loop over the one-byte
 * Read and Write, while memory readers and writers copy straight between the buffer and a
 * MemFile's chain of 512-byte blocks. Position is kept as a block index and an offset, moved by
 * Seek and Advance. Init installs the memory factory unless Set ran first.
 */
#include "base/core/RuduzedoFiles.h"

#include <algorithm>
#include <cstring>

#include "base/core/Trap.h"

namespace RuduzedoFiles {

FactoryPtr factory;

void Set(FactoryPtr f) {
  Ruduzedo::Pre(f != nullptr, 20);
  factory = std::move(f);
}

bool BlockArgsOk(std::size_t size, int beg, int len) {
  // Both signs are checked before the sum is taken in size_t, so beg + len cannot overflow int;
  // e.g. size 10, beg 4 passes with len 6 and fails with len 7.
  return beg >= 0 && len >= 0 &&
         static_cast<std::size_t>(beg) + static_cast<std::size_t>(len) <= size;
}

// ---- Default block transfer, one byte at a time ----

void Reader::ReadBlock(std::span<Byte> buf, int beg, int len) {
  Ruduzedo::Pre(BlockArgsOk(buf.size(), beg, len), 20);
  // Each Read overwrites eof, so `missing` keeps it set once any single byte was not found.
  bool missing = false;
  for (int i = 0; i < len; ++i) {
    buf[beg + i] = Read();
    missing = missing || eof;
  }
  eof = missing;
}

void Writer::WriteBlock(std::span<const Byte> buf, int beg, int len) {
  Ruduzedo::Pre(BlockArgsOk(buf.size(), beg, len), 20);
  for (int i = 0; i < len; ++i) Write(buf[beg + i]);
}

// ---- Memory files ----

std::shared_ptr<Reader> MemFile::RdNew() { return std::make_shared<MemReader>(shared_from_this()); }

std::shared_ptr<Writer> MemFile::WrNew() { return std::make_shared<MemWriter>(shared_from_this()); }

void MemReader::PosSet(int pos) {
  Ruduzedo::Pre(pos >= 0 && pos < file->len, 20);
  Seek(pos);
  eof = false;
}

Byte MemReader::Read() {
  if (Pos() >= file->len) {
    eof = true;
    return 0;
  }
  Byte b = file->data[block]->byte[blockPos];
  Advance(1);
  eof = false;
  return b;
}

void MemReader::ReadBlock(std::span<Byte> buf, int beg, int len) {
  Ruduzedo::Pre(BlockArgsOk(buf.size(), beg, len), 20);
  // Bytes left before len, clamped at 0; e.g. len 100 at Pos 1000 of a 1024-byte file gives avail
  // 24, and the other 76 are zero-filled below.
  int avail = std::min(len, std::max(0, file->len - Pos()));
  int done = 0;
  while (done < avail) {
    // Each copy stops at the current block's end, as Advance requires; blockPos 500 copies at most
    // 12 bytes.
    int n = std::min(avail - done, memBlockSize - blockPos);
    std::memcpy(&buf[beg + done], &file->data[block]->byte[blockPos], n);
    done += n;
    Advance(n);
  }
  std::fill(buf.begin() + beg + avail, buf.begin() + beg + len, Byte{0});
  eof = avail < len;
}

void MemWriter::PosSet(int pos) {
  Ruduzedo::Pre(pos >= 0 && pos <= file->len, 20);
  Seek(pos);
}

void MemWriter::Write(Byte b) {
  // Advance moves past a full block onto an index not yet allocated, so a write at the end appends
  // a zeroed block first.
  if (block == static_cast<int>(file->data.size()))
    file->data.push_back(std::make_unique<MemData>());
  file->data[block]->byte[blockPos] = b;
  Advance(1);
  file->len = std::max(file->len, Pos());
}

void MemWriter::WriteBlock(std::span<const Byte> buf, int beg, int len) {
  Ruduzedo::Pre(BlockArgsOk(buf.size(), beg, len), 20);
  int done = 0;
  while (done < len) {
    if (block == static_cast<int>(file->data.size())) {
      file->data.push_back(std::make_unique<MemData>());
    }
    int n = std::min(len - done, memBlockSize - blockPos);
    std::memcpy(&file->data[block]->byte[blockPos], &buf[beg + done], n);
    done += n;
    Advance(n);
  }
  file->len = std::max(file->len, Pos());
}

FilePtr MemFactory::Temp() { return MemFileNew(); }

std::shared_ptr<MemFile> MemFileNew() { return std::make_shared<MemFile>(); }

void Init() {
  if (!factory) factory = std::make_shared<MemFactory>();
}

}  // namespace RuduzedoFiles
