#pragma once
// Character sets: turn 16-bit characters into bytes and back on byte readers and
// writers. Bytes that are not valid in a charset never trap; they decode to some
// character (ASCII: 0X) and are left to the caller's validation.

#include <memory>
#include <string_view>

#include "base/core/RuduzedoFiles.h"

namespace RuduzedoFileMappers {

class Charset {
 public:
  virtual ~Charset() = default;
  // Reads one character; 0X with rd.eof set when no byte was left.
  virtual char16_t Read(RuduzedoFiles::Reader& rd) = 0;
  virtual void Write(RuduzedoFiles::Writer& wr, char16_t ch) = 0;
  // Writes every character of `s` as Write would, one after the other.
  virtual void WriteStr(RuduzedoFiles::Writer& wr, std::u16string_view s);
};
using CharsetPtr = std::shared_ptr<Charset>;

// 7-bit: bytes from 128 up read as 0X; characters from 128 up are not written.
class ChAscii : public Charset {
 public:
  char16_t Read(RuduzedoFiles::Reader& rd) override;
  void Write(RuduzedoFiles::Writer& wr, char16_t ch) override;
};

// One byte per character; characters from 256 up are not written.
class ChLatin1 : public Charset {
 public:
  char16_t Read(RuduzedoFiles::Reader& rd) override;
  void Write(RuduzedoFiles::Writer& wr, char16_t ch) override;
};

// UTF-8 of 16-bit characters, 1 to 3 bytes each, and of surrogate pairs, 4 bytes each.
// A lead byte below 128 stands alone, below 224 takes one continuation byte, below 240
// two, otherwise three.
class ChUtf8 : public Charset {
 public:
  char16_t Read(RuduzedoFiles::Reader& rd) override;
  // One unit alone: a surrogate pair is joined by WriteStr only.
  void Write(RuduzedoFiles::Writer& wr, char16_t ch) override;
  // Encodes the run into one buffer and writes it as one block.
  void WriteStr(RuduzedoFiles::Writer& wr, std::u16string_view s) override;

 private:
  char16_t low_ = u'\0';  // the low unit of a pair read, handed out next
};

}  // namespace RuduzedoFileMappers
