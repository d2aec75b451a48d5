/*
 * Holds texts in memory as a vector of fixed 128-character blocks, with readers and writers that
 * each keep a MemPos. Every edit raises the text's version, and Locate looks up again any MemPos
 * whose version differs, so riders stay usable after edits made through others. Writers first try
 * MemWriter::Append, which fills the last block in place, and fall back to InsertAt or InsertRun.
 * The Formatter sits on a writer, turns values and control characters into text, and uses the same
 * in-place append when its writer is a memory writer.
 */
#include "base/core/RuduzedoTexts.h"

#include <algorithm>

#include "base/core/RuduzedoSets.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"

namespace RuduzedoTexts {

// Null until Init or Set; only Init installs the memory factory.
FactoryPtr factory;

void Set(FactoryPtr f) {
  Ruduzedo::Pre(f != nullptr, 20);
  factory = std::move(f);
}

// ---- Defaults of the abstract reader and writer ----

void Reader::ReadStr(std::u16string& s) {
  // Cleared first, so a reader at the end or before a 0X yields an empty string; the 0X that ends
  // the loop is read and dropped.
  s.clear();
  char16_t ch = 0;
  while (Read(ch) && ch != 0) s.push_back(ch);
}

void Writer::WriteStr(std::u16string_view s) {
  for (char16_t ch : s) Write(ch);
}

void Writer::WriteText(const TextPtr& text) {
  Ruduzedo::Pre(text != nullptr, 20);
  // Copied first: the text may be the one this writer inserts into.
  WriteStr(ToString(text));
}

std::u16string ToString(const TextPtr& text) {
  std::u16string s;
  s.reserve(text->Len());
  auto rd = text->RdNew();
  char16_t ch = 0;
  while (rd->Read(ch)) s.push_back(ch);
  return s;
}

// ---- Memory texts ----

namespace {

// Checks the arguments of a transfer of `n` characters at `pos` between a text of
// length `len` and a file; the charset to use, UTF-8 when none is given.
RuduzedoFileMappers::CharsetPtr TransferCharset(bool riderGiven, int pos, int n, int len,
                                                const RuduzedoFileMappers::CharsetPtr& cs) {
  // The codes 20, 21 and 22 match the preconditions of FileRead and FileWrite; a call without a
  // charset gets a fresh UTF-8 one.
  Ruduzedo::Pre(riderGiven, 20);
  Ruduzedo::Pre(pos >= 0 && pos <= len, 21);
  Ruduzedo::Pre(n >= 0, 22);
  if (cs) return cs;
  return std::make_shared<RuduzedoFileMappers::ChUtf8>();
}

}  // namespace

void MemText::Locate(MemPos& at) const {
  // A default MemPos has an all-ones version, far from any the text reaches counting up from 0, so
  // its first use looks the position up.
  if (at.version == version) return;
  at.version = version;
  at.pos = std::clamp(at.pos, 0, len);
  at.block = 0;
  at.offset = 0;
  if (data.empty()) return;
  if (at.pos == len) {  // the common case of appending: no walk
    at.block = static_cast<int>(data.size()) - 1;
    at.offset = data.back()->len;
    return;
  }
  int start = 0;
  // With blocks of 128 and 50 characters, pos 130 passes the first block (start becomes 128) and
  // stops in block 1 at offset 2.
  while (at.pos >= start + data[at.block]->len) {
    start += data[at.block]->len;
    ++at.block;
  }
  at.offset = at.pos - start;
}

void MemText::InsertAt(MemPos& at, char16_t ch) {
  Locate(at);
  if (data.empty()) data.push_back(std::make_unique<MemData>());
  MemData* d = data[at.block].get();
  // A full block makes room first. Example: offset 100 in a full block moves the last 28
  // characters into a new block behind it; the 100 kept plus the new character make 101.
  if (d->len == memBlockChars) {
    auto fresh = std::make_unique<MemData>();
    if (at.offset < memBlockChars) {  // split: the part behind the position moves out
      fresh->len = d->len - at.offset;
      std::copy(d->chars.begin() + at.offset, d->chars.begin() + d->len, fresh->chars.begin());
      d->len = at.offset;
      data.insert(data.begin() + at.block + 1, std::move(fresh));
    } else {  // at the end of a full block: go on in a new block behind it
      ++at.block;
      at.offset = 0;
      data.insert(data.begin() + at.block, std::move(fresh));
    }
    d = data[at.block].get();
  }
  // Shifts the characters from the offset one place right; the block has room because it was below
  // 128 or was just split or replaced.
  std::copy_backward(d->chars.begin() + at.offset, d->chars.begin() + d->len,
                     d->chars.begin() + d->len + 1);
  d->chars[at.offset] = ch;
  ++d->len;
  ++len;
  ++at.offset;
  ++at.pos;
  // This rider's position moves with the edit and takes the new version, so it needs no lookup;
  // every other MemPos is looked up again.
  at.version = ++version;
}

void MemText::InsertRun(MemPos& at, std::u16string_view s) {
  if (s.empty()) return;
  Locate(at);
  if (at.pos != len) {  // inside the text: one character at a time keeps the splitting simple
    for (char16_t ch : s) InsertAt(at, ch);
    return;
  }
  // Appending: fill the last block, then whole new ones.
  if (data.empty()) data.push_back(std::make_unique<MemData>());
  std::size_t done = 0;
  while (done < s.size()) {
    MemData* d = data.back().get();
    if (d->len == memBlockChars) {
      data.push_back(std::make_unique<MemData>());
      d = data.back().get();
    }
    // Example: a last block holding 120 characters and a 20-character run take 8 characters here
    // and 12 in a new block.
    const std::size_t n =
        std::min(s.size() - done, static_cast<std::size_t>(memBlockChars - d->len));
    std::copy_n(s.data() + done, n, d->chars.begin() + d->len);
    d->len += static_cast<int>(n);
    done += n;
  }
  len += static_cast<int>(s.size());
  at.pos = len;
  at.block = static_cast<int>(data.size()) - 1;
  at.offset = data.back()->len;
  at.version = ++version;
}

void MemText::Insert(int pos, std::u16string_view s) {
  Ruduzedo::Pre(pos >= 0 && pos <= len, 20);
  MemPos at;
  at.pos = pos;
  InsertRun(at, s);
}

void MemText::Delete(int pos, int n) {
  Ruduzedo::Pre(pos >= 0 && pos <= len, 20);
  Ruduzedo::Pre(n >= 0, 21);
  // Clipped to what lies behind pos, so a count past the end deletes up to the end; deleting
  // nothing leaves the version unchanged.
  n = std::min(n, len - pos);
  if (n == 0) return;
  MemPos at;
  at.pos = pos;
  Locate(at);
  len -= n;
  int b = at.block;
  int offset = at.offset;
  while (n > 0) {
    MemData* d = data[b].get();
    int k = std::min(n, d->len - offset);
    std::copy(d->chars.begin() + offset + k, d->chars.begin() + d->len, d->chars.begin() + offset);
    d->len -= k;
    n -= k;
    // An emptied block is dropped and the next one slides into index b; otherwise deletion goes on
    // at the start of the next block.
    if (d->len == 0) {
      data.erase(data.begin() + b);
    } else {
      ++b;
    }
    offset = 0;
  }
  ++version;
}

void MemText::FileRead(const RuduzedoFiles::ReaderPtr& rd, int pos, int n,
                       const RuduzedoFileMappers::CharsetPtr& charset) {
  auto cs = TransferCharset(rd != nullptr, pos, n, len, charset);
  MemPos at;
  at.pos = pos;
  // at advances with each insert, so characters land in file order; whatever was read before the
  // end of the file or a 0X stays inserted.
  for (int i = 0; i < n; ++i) {
    char16_t ch = cs->Read(*rd);
    if (ch == 0) break;  // also the end of the file
    InsertAt(at, ch);
  }
}

void MemText::FileWrite(const RuduzedoFiles::WriterPtr& wr, int pos, int n,
                        const RuduzedoFileMappers::CharsetPtr& charset) {
  auto cs = TransferCharset(wr != nullptr, pos, n, len, charset);
  MemPos at;
  at.pos = pos;
  Locate(at);
  // Block by block, each run up to the first 0X handed to the charset whole.
  n = std::min(n, len - pos);
  for (std::size_t b = at.block; n > 0 && b < data.size(); ++b) {
    const MemData& d = *data[b];
    const int from = b == static_cast<std::size_t>(at.block) ? at.offset : 0;
    std::u16string_view run(d.chars.data() + from, std::min(d.len - from, n));
    // A position short of the run's end marks a 0X: the part before it is written and the transfer
    // ends there.
    const std::size_t zero = RuduzedoStrings::FindBelow(run, 1);
    const bool stop = zero != run.size();
    if (stop) run = run.substr(0, zero);
    cs->WriteStr(*wr, run);
    if (stop) return;
    n -= static_cast<int>(run.size());
  }
}

std::shared_ptr<Reader> MemText::RdNew() { return std::make_shared<MemReader>(shared_from_this()); }

std::shared_ptr<Writer> MemText::WrNew() { return std::make_shared<MemWriter>(shared_from_this()); }

bool MemReader::Read(char16_t& ch) {
  text->Locate(at);
  if (at.pos >= text->len) {
    ch = 0;
    return false;
  }
  // Reading the last character of a block leaves the offset at its end without a version change;
  // the loop moves on to the next block.
  while (at.offset == text->data[at.block]->len) {  // the end of a block: the next one
    ++at.block;
    at.offset = 0;
  }
  ch = text->data[at.block]->chars[at.offset];
  ++at.offset;
  ++at.pos;
  return true;
}

void MemWriter::Write(char16_t ch) {
  // The in-place append into the last block is tried first; when it does not apply, an ordinary
  // insert at the position.
  if (!Append(std::u16string_view(&ch, 1))) text->InsertAt(at, ch);
}

void MemWriter::WriteStr(std::u16string_view s) {
  if (!Append(s)) text->InsertRun(at, s);
}

TextPtr MemFactory::New() { return MemTextNew(); }

std::shared_ptr<MemText> MemTextNew() { return std::make_shared<MemText>(); }

// ---- Formatter ----

namespace {

constexpr char16_t firstPrintable = u' ';

Writer& Out(const Formatter& f) {
  Ruduzedo::Pre(f.writer != nullptr, 20);
  return *f.writer;
}

}  // namespace

void Formatter::ConnectTo(const TextPtr& text) {
  Ruduzedo::Pre(text != nullptr, 20);
  writer = text->WrNew();
  writer->PosSet(text->Len());
  // Set only when the writer is a memory writer; Appended also checks that writer was not replaced
  // since, as the fields are public.
  mem = dynamic_cast<MemWriter*>(writer.get());
  linebreak = u"\r\n";
  ccForm = ccDrop;
}

int Formatter::Pos() const { return Out(*this).Pos(); }

void Formatter::PosSet(int pos) { Out(*this).PosSet(pos); }

void Formatter::WriteBool(bool b) { Out(*this).WriteStr(b ? u"$TRUE" : u"$FALSE"); }

void Formatter::WriteChar(char16_t ch) {
  // Printable characters try the in-place append first; control characters always go through the
  // form chosen by ccForm.
  if (ch >= firstPrintable && Appended(std::u16string_view(&ch, 1))) return;
  Writer& w = Out(*this);
  if (ch >= firstPrintable) {
    w.Write(ch);
    return;
  }
  switch (ccForm) {
    case ccSpace:
      w.Write(u' ');
      return;
    case ccPass:
      w.Write(ch);
      return;
    case ccHex:
      w.Write(u' ');
      w.WriteStr(RuduzedoStrings::IntToHex(ch));
      w.WriteStr(u"X ");
      return;
    default:  // ccDrop
      return;
  }
}

void Formatter::WriteInt(std::int64_t i) { Out(*this).WriteStr(RuduzedoStrings::IntToStr(i)); }

void Formatter::WriteLn() {
  if (!Appended(linebreak.Str())) Out(*this).WriteStr(linebreak.Str());
}

void Formatter::WriteReal(double r, int frac) {
  Ruduzedo::Pre(frac >= 0, 20);
  Out(*this).WriteStr(RuduzedoStrings::RealToStr(r, frac));
}

void Formatter::WriteSet(std::uint32_t set) { Out(*this).WriteStr(RuduzedoSets::SetToStr(set)); }

void Formatter::WriteStr(std::u16string_view s) {
  Writer& w = Out(*this);
  if (ccForm == ccPass) {
    // In ccPass the text up to the first 0X goes out as it is, control characters included.
    const std::u16string_view run = s.substr(0, RuduzedoStrings::FindBelow(s, 1));
    if (!Appended(run)) w.WriteStr(run);
    return;
  }
  // Printable runs go out whole; only control characters take the slow way.
  for (;;) {
    // The index of the first control character or 0X, or the length when there is none. Example:
    // "ab\tc" in ccSpace writes "ab", a space for the tab, then "c".
    const std::size_t i = RuduzedoStrings::FindBelow(s, firstPrintable);
    if (i > 0 && !Appended(s.substr(0, i))) w.WriteStr(s.substr(0, i));
    if (i == s.size() || s[i] == u'\0') return;
    WriteChar(s[i]);
    s.remove_prefix(i + 1);
  }
}

void Formatter::WriteRun(std::u16string_view s) {
  if (!s.empty() && !Appended(s)) Out(*this).WriteStr(s);
}

void Formatter::WriteStrP(const RuduzedoTypes::StrPtr& s) {
  if (s) WriteStr(*s);
}

void Formatter::WriteTab() {
  if (!Appended(u"\t")) Out(*this).Write(u'\t');
}

void Init() {
  // Keeps a factory installed earlier through Set.
  if (!factory) factory = std::make_shared<MemFactory>();
}

}  // namespace RuduzedoTexts
