#pragma once
// Character texts with readers and writers, an in-memory implementation, and the
// `Formatter` that pages, error pages and logs are written with.
//
// Positions are character indexes. Writing inserts at the writer's position; readers
// and writers keep their index when the text changes elsewhere (an index beyond the
// end after a deletion counts as the end).

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/core/Chars.h"
#include "base/core/RuduzedoFileMappers.h"
#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoTypes.h"
#include "base/core/Trap.h"

namespace RuduzedoTexts {

class Reader;
class Writer;

class Text {
 public:
  virtual ~Text() = default;
  // Removes up to `len` characters from `pos`. Pre: 0 <= pos <= Len (20), len >= 0 (21).
  virtual void Delete(int pos, int len) = 0;
  // Reads up to `len` characters through `charset` (UTF-8 when nil) from `rd` and
  // inserts them at `pos`; stops early at the end of the file or at a 0X character.
  // Pre: rd not nil (20), 0 <= pos <= Len (21), len >= 0 (22).
  virtual void FileRead(const RuduzedoFiles::ReaderPtr& rd, int pos, int len,
                        const RuduzedoFileMappers::CharsetPtr& charset) = 0;
  // Writes up to `len` characters from `pos` through `charset` (UTF-8 when nil);
  // stops early at the end of the text or at a 0X character.
  // Pre: wr not nil (20), 0 <= pos <= Len (21), len >= 0 (22).
  virtual void FileWrite(const RuduzedoFiles::WriterPtr& wr, int pos, int len,
                         const RuduzedoFileMappers::CharsetPtr& charset) = 0;
  virtual int Len() const = 0;
  // A new reader / writer at position 0.
  virtual std::shared_ptr<Reader> RdNew() = 0;
  virtual std::shared_ptr<Writer> WrNew() = 0;
};
using TextPtr = std::shared_ptr<Text>;

class Reader {
 public:
  virtual ~Reader() = default;
  virtual int Pos() const = 0;
  virtual void PosSet(int pos) = 0;  // pre: 0 <= pos <= Len (20)
  // The next character; FALSE with ch = 0X at the end of the text.
  virtual bool Read(char16_t& ch) = 0;
  // Reads the characters up to a 0X (which is consumed) or the end into `s`.
  virtual void ReadStr(std::u16string& s);
  virtual TextPtr Text() const = 0;
};
using ReaderPtr = std::shared_ptr<Reader>;

class Writer {
 public:
  virtual ~Writer() = default;
  virtual int Pos() const = 0;
  virtual void PosSet(int pos) = 0;  // pre: 0 <= pos <= Len (20)
  virtual TextPtr Text() const = 0;
  // Inserts at the position and advances.
  virtual void Write(char16_t ch) = 0;
  virtual void WriteStr(std::u16string_view s);
  // Inserts the whole of `text` (which may be this writer's own text).
  virtual void WriteText(const TextPtr& text);  // pre: text not nil (20)
};
using WriterPtr = std::shared_ptr<Writer>;

class Factory {
 public:
  virtual ~Factory() = default;
  virtual TextPtr New() = 0;  // a new empty text
};
using FactoryPtr = std::shared_ptr<Factory>;

// The current factory; the memory factory after `Init`.
extern FactoryPtr factory;
void Set(FactoryPtr f);  // pre: f not nil (20)

// ---- Memory implementation ----

constexpr int memBlockChars = 128;

struct MemData {
  std::array<char16_t, memBlockChars> chars{};
  int len = 0;  // characters used; a block emptied by Delete is dropped from the chain
};

// A position in a memory text together with the block it falls in (0 <= offset <= the
// block's length); looked up again when the text has changed since.
struct MemPos {
  int pos = 0;
  int block = 0;
  int offset = 0;
  std::uint64_t version = ~std::uint64_t{0};
};

// A chain of 128-character blocks. Inserting into a full block splits it, so appending
// never copies existing content. `version` changes with every modification so that
// readers and writers know when to look their position up again.
class MemText : public Text, public std::enable_shared_from_this<MemText> {
 public:
  std::vector<std::unique_ptr<MemData>> data;
  int len = 0;
  std::uint64_t version = 0;

  void Delete(int pos, int len) override;
  void FileRead(const RuduzedoFiles::ReaderPtr& rd, int pos, int len,
                const RuduzedoFileMappers::CharsetPtr& charset) override;
  void FileWrite(const RuduzedoFiles::WriterPtr& wr, int pos, int len,
                 const RuduzedoFileMappers::CharsetPtr& charset) override;
  int Len() const override { return len; }
  std::shared_ptr<Reader> RdNew() override;
  std::shared_ptr<Writer> WrNew() override;

  // Inserts `s` at `pos` (0 <= pos <= len).
  void Insert(int pos, std::u16string_view s);

  // Brings `at.block` and `at.offset` up to date with `at.pos` (clipped to the length).
  void Locate(MemPos& at) const;
  // Inserts at `at` and advances it past the new character.
  void InsertAt(MemPos& at, char16_t ch);
  // Inserts `s` at `at` and advances it past; appending copies whole runs.
  void InsertRun(MemPos& at, std::u16string_view s);
};

// What memory readers and writers share: the text and a position in it.
template <class Base>
class MemRider : public Base {
 public:
  explicit MemRider(std::shared_ptr<MemText> t) : text(std::move(t)) {}

  std::shared_ptr<MemText> text;
  MemPos at;

  int Pos() const override { return std::min(at.pos, text->len); }
  void PosSet(int pos) override {
    Ruduzedo::Pre(pos >= 0 && pos <= text->len, 20);
    at = MemPos{};
    at.pos = pos;
  }
  TextPtr Text() const override { return text; }
};

class MemReader : public MemRider<Reader> {
 public:
  using MemRider::MemRider;

  bool Read(char16_t& ch) override;
};

class MemWriter : public MemRider<Writer> {
 public:
  using MemRider::MemRider;

  void Write(char16_t ch) override;
  void WriteStr(std::u16string_view s) override;

  // Appends `s` when the writer stands at the end of the text and the last block has
  // room for all of it, the usual case of a formatter writing a page; otherwise
  // writes nothing and returns FALSE.
  bool Append(std::u16string_view s) {
    MemText& t = *text;
    if (at.version != t.version || at.pos != t.len || t.data.empty()) return false;
    MemData& d = *t.data.back();
    const int n = static_cast<int>(s.size());
    if (n > memBlockChars - d.len) return false;
    std::copy_n(s.data(), s.size(), d.chars.data() + d.len);
    d.len += n;
    t.len += n;
    at.pos = t.len;
    at.block = static_cast<int>(t.data.size()) - 1;
    at.offset = d.len;
    at.version = ++t.version;
    return true;
  }
};

class MemFactory : public Factory {
 public:
  TextPtr New() override;
};

std::shared_ptr<MemText> MemTextNew();

// The whole text as a string (for tests, messages and small texts).
std::u16string ToString(const TextPtr& text);

// ---- Formatter ----

// Forms of control characters (codes below 32) written by `WriteChar` and `WriteStr`.
constexpr int ccDrop = 0;   // left out
constexpr int ccSpace = 1;  // replaced by one space
constexpr int ccPass = 2;   // written as they are
constexpr int ccHex = 3;    // written as " 9X " (space, upper-case hex code, "X", space)

// Appends formatted values to a text. A value record: copies share the writer.
struct Formatter {
  WriterPtr writer;
  Ruduzedo::Chars<8> linebreak;
  int ccForm = ccDrop;
  // `writer` as a memory writer, when it is one (set by ConnectTo): pages are written
  // in thousands of short runs, which then go into the last block without a virtual call.
  MemWriter* mem = nullptr;

  // A writer at the end of `text`, line break CR LF, control characters dropped.
  void ConnectTo(const TextPtr& text);  // pre: text not nil (20)
  int Pos() const;
  void PosSet(int pos);
  void WriteBool(bool b);  // "$TRUE" / "$FALSE"
  void WriteChar(char16_t ch);
  void WriteInt(std::int64_t i);
  void WriteLn();
  void WriteReal(double r, int frac);  // pre: frac >= 0 (20)
  void WriteSet(std::uint32_t set);    // "{0,2..5}"
  // Written directly in form ccPass, otherwise character by character; ends at 0X.
  void WriteStr(std::u16string_view s);
  void WriteStrP(const RuduzedoTypes::StrPtr& s);  // nil writes nothing
  // Writes `s` unchanged whatever the form, control characters and 0X included: for
  // markup of the caller's own and runs it has already checked.
  void WriteRun(std::u16string_view s);
  void WriteTab();

 private:
  // Appends `s` to the end of a memory text in place; FALSE when that does not apply
  // and the writer has to do it.
  bool Appended(std::u16string_view s) const {
    return mem != nullptr && mem == writer.get() && mem->Append(s);
  }
};

// Installs the memory factory unless another one was set before.
void Init();

}  // namespace RuduzedoTexts
