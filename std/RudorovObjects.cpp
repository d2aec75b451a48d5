#include "std/RudorovObjects.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <typeindex>
#include <unordered_map>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#define RUDOROV_DEMANGLE 1
#endif

#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/objects/RuduzedoObjects2.h"

namespace RudorovObjects {

using Ruduzedo::Inv;
using Ruduzedo::Pre;
using RuduzedoObjects::FieldEntry;

// ---- Members and complex objects ----

void Members::AppendIndex(std::size_t i) {
  char16_t text[24];
  std::size_t at = sizeof text / sizeof text[0];
  text[--at] = u']';
  do {
    text[--at] = static_cast<char16_t>(u'0' + i % 10);
    i /= 10;
  } while (i > 0);
  text[--at] = u'[';
  path_.Append(std::u16string_view(text + at, sizeof text / sizeof text[0] - at));
}

void Members::Add(RuduzedoObjects::Object& field) {
  Entry& e = entries_.emplace_back();
  e.name.SetCut(path_.View());
  e.field = &field;
}

std::u16string TypeQualident(const std::type_info& t) {
  std::string name = t.name();
#ifdef RUDOROV_DEMANGLE
  int status = 0;
  char* d = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  if (status == 0 && d != nullptr) name = d;
  std::free(d);
#endif
  for (std::string_view prefix : {"class ", "struct "}) {
    if (name.starts_with(prefix)) name.erase(0, prefix.size());
  }
  std::u16string q;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name.compare(i, 2, "::") == 0) {
      q += u'.';
      ++i;
      continue;
    }
    q += static_cast<char16_t>(static_cast<unsigned char>(name[i]));
  }
  return q;
}

namespace {

std::byte* Base(RuduzedoObjects::Complex& c) { return reinterpret_cast<std::byte*>(&c); }

}  // namespace

void Complex::Describe(TypeShare& t, Complex& sample) {
  t.qualident = std::make_shared<const std::u16string>(TypeQualident(typeid(sample)));
  Members m;
  sample.ListMembers(m);
  std::byte* base = Base(sample);
  for (const Members::Entry& e : m.Listed()) {
    t.layout.Add(e.name, false, reinterpret_cast<std::byte*>(e.field) - base);
  }
}

ObjectPtr Complex::New() const {
  std::shared_ptr<Complex> rec = NewRecord();
  Inv(rec != nullptr, 100);
  return rec;
}

std::u16string Complex::Qualident() const { return *Type().qualident; }

// ---- Escapes ----

namespace {

// How a cell writes a character: backslash, TAB, LF and CR escaped, other control
// characters dropped (""); none for a character written as it is.
const char* EscapeOf(char16_t c) {
  switch (c) {
    case u'\\':
      return "\\\\";
    case u'\t':
      return "\\t";
    case u'\n':
      return "\\a";
    case u'\r':
      return "\\d";
    default:
      return c < 32 ? "" : nullptr;
  }
}

}  // namespace

std::u16string Escape(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (char16_t c : s) {
    const char* e = EscapeOf(c);
    if (e == nullptr) {
      out += c;
      continue;
    }
    for (; *e != 0; ++e) out += static_cast<char16_t>(*e);
  }
  return out;
}

bool Unescape(std::u16string_view s, std::u16string& out) {
  out.clear();
  std::size_t from = 0;
  for (;;) {
    // Runs without a backslash are copied whole.
    const std::size_t i = s.find(u'\\', from);
    if (i == std::u16string_view::npos) {
      out.append(s.substr(from));
      return true;
    }
    out.append(s.substr(from, i - from));
    if (i + 1 == s.size()) return false;
    switch (s[i + 1]) {
      case u'\\':
        out += u'\\';
        break;
      case u't':
        out += u'\t';
        break;
      case u'a':
      case u'n':
        out += u'\n';
        break;
      case u'd':
        out += u'\r';
        break;
      default:
        return false;
    }
    from = i + 2;
  }
}

// ---- Writer ----

void ObjWriter::ConnectTo(const RuduzedoFiles::FilePtr& file) {
  wr = file ? file->WrNew() : nullptr;
  lastObj.clear();
}

namespace {

// Escape's result in UTF-8, appended to out: ASCII is handled here, each run of other
// characters goes through the common encoder.
void AppendEscaped(std::u16string_view s, std::string& out) {
  for (std::size_t i = 0; i < s.size();) {
    // A run of printable ASCII other than the backslash goes over as it is.
    std::size_t j = i;
    while (j < s.size() && s[j] >= 32 && s[j] < 0x80 && s[j] != u'\\') ++j;
    if (j > i) {
      const std::size_t at = out.size();
      out.resize(at + (j - i));
      for (std::size_t k = i; k < j; ++k) out[at + k - i] = static_cast<char>(s[k]);
      i = j;
      continue;
    }
    const char16_t c = s[i];
    if (c >= 0x80) {
      while (j < s.size() && s[j] >= 0x80) ++j;
      RuduzedoStrings::Utf8Append(s.substr(i, j - i), out);
      i = j;
      continue;
    }
    out += EscapeOf(c);  // a backslash or a control character
    ++i;
  }
}

void AppendInt(int64_t i, std::string& out) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, i);
  out.append(digits, end);
}

// An amount's text form (as Currency::StrGet gives it: two decimals, "-" for less than
// zero), made without the intermediate texts.
void AppendCurrency(const RuduzedoObjects2::Currency& c, std::string& out) {
  if (c.val == 0 && c.null) return;
  static constexpr char pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  uint64_t m =
      c.val < 0 ? uint64_t{0} - static_cast<uint64_t>(c.val) : static_cast<uint64_t>(c.val);
  char text[32];  // written from the end, two digits at a time: cents, point, the rest, sign
  char* at = text + sizeof text;
  auto two = [&at](uint64_t n) {
    at -= 2;
    std::memcpy(at, pairs + 2 * n, 2);
  };
  two(m % 100);
  m /= 100;
  *--at = '.';
  while (m >= 100) {
    two(m % 100);
    m /= 100;
  }
  if (m >= 10) {
    two(m);
  } else {
    *--at = static_cast<char>('0' + m);
  }
  if (c.val < 0) *--at = '-';
  out.append(at, static_cast<std::size_t>(text + sizeof text - at));
}

}  // namespace

// What a field of this exact type is written as, found once per type.
ObjWriter::CellKind ObjWriter::KindOf(const RuduzedoObjects::Object& f) {
  const std::type_info* type = &typeid(f);
  for (const auto& [known, kind] : kinds_) {
    if (known == type) return kind;
  }
  CellKind kind = CellKind::none;
  if (*type == typeid(RuduzedoObjects2::Currency)) {
    kind = CellKind::amount;
  } else if (*type == typeid(RuduzedoObjects::Integer)) {
    kind = CellKind::integer;
  } else if (dynamic_cast<const RuduzedoObjects::Simple*>(&f) != nullptr) {
    kind = CellKind::text;
  } else if (dynamic_cast<const RuduzedoObjects::Complex*>(&f) != nullptr) {
    kind = CellKind::id;
  }
  kinds_.emplace_back(type, kind);
  return kind;
}

// Every object of a layout has the same field types at its positions.
ObjWriter::CellKind ObjWriter::KindAt(const RuduzedoObjects::FieldLayout* layout, std::size_t i,
                                      const RuduzedoObjects::Object& f) {
  if (layout == nullptr) return KindOf(f);
  if (layout != kindsLayout_) {
    kindsLayout_ = layout;
    layoutKinds_.assign(layout->Size(), std::nullopt);
  }
  std::optional<CellKind>& kind = layoutKinds_[i];
  if (!kind) kind = KindOf(f);
  return *kind;
}

void ObjWriter::AppendCell(const RuduzedoObjects::Object* f, CellKind kind, std::string& out) {
  if (f == nullptr) return;
  switch (kind) {
    case CellKind::amount:
      AppendCurrency(static_cast<const RuduzedoObjects2::Currency&>(*f), out);
      break;
    case CellKind::integer: {
      const auto& i = static_cast<const RuduzedoObjects::Integer&>(*f);
      if (!i.null) AppendInt(i.val, out);
      break;
    }
    case CellKind::text:
      AppendEscaped(static_cast<const RuduzedoObjects::Simple&>(*f).StrGet(), out);
      break;
    case CellKind::id:
      AppendInt(static_cast<const RuduzedoObjects::Complex&>(*f).id, out);
      break;
    case CellKind::none:
      break;
  }
}

namespace {

// The fields of an object in field order: those its layout describes, else those of its
// table (held while the object is written or read).
class FieldsOf {
 public:
  explicit FieldsOf(RuduzedoObjects::Complex& obj) : obj_(obj), layout_(obj.Layout()) {
    if (layout_ == nullptr) table_ = obj.Fields();
  }
  std::size_t Size() const { return layout_ ? layout_->Size() : table_ ? table_->size() : 0; }
  const RuduzedoObjects::FieldName& Name(std::size_t i) const {
    return layout_ ? layout_->Name(i) : (*table_)[i].name;
  }
  const RuduzedoObjects::Object* At(std::size_t i) const {
    if (layout_ == nullptr) return (*table_)[i].obj.get();
    return layout_->Offsets().empty() ? &obj_.FieldAt(i) : &layout_->At(obj_, i);
  }
  const RuduzedoObjects::FieldLayout* Layout() const { return layout_; }

 private:
  RuduzedoObjects::Complex& obj_;
  const RuduzedoObjects::FieldLayout* layout_;
  RuduzedoObjects::Fields table_;
};

}  // namespace

void ObjWriter::Write(const ComplexPtr& obj) {
  Pre(wr != nullptr, 20);
  if (!obj) return;
  // The type named by the last header is asked without a copy of the qualident.
  const bool sameType = !lastObj.empty() && obj->QualidentIs(lastObj);
  const FieldsOf f(*obj);
  auto writeCell = [this](const FieldsOf& fields, std::size_t i, std::string& to) {
    const RuduzedoObjects::Object* field = fields.At(i);
    if (field != nullptr) AppendCell(field, KindAt(fields.Layout(), i, *field), to);
  };
  std::string& out = bytes_;
  out.clear();
  leftOut_.clear();
  if (const std::vector<bool>* opt = obj->OptionalFields(); opt) {
    const std::vector<bool>& optional = *opt;
    if (std::find(optional.begin(), optional.end(), true) != optional.end()) {
      for (std::size_t i = 0; i < f.Size(); ++i) {
        cell_.clear();
        if (i < optional.size() && optional[i]) writeCell(f, i, cell_);
        leftOut_.push_back(i < optional.size() && optional[i] && cell_.empty());
      }
    }
  }
  auto written = [this](std::size_t i) { return i >= leftOut_.size() || !leftOut_[i]; };
  if (!sameType || leftOut_ != lastLeftOut_) {
    const std::u16string q = obj->Qualident();
    AppendEscaped(q + u"." + RuduzedoStrings::IntToStr(obj->Version()), out);
    for (std::size_t i = 0; i < f.Size(); ++i) {
      if (!written(i)) continue;
      out += '\t';
      AppendEscaped(f.Name(i), out);
    }
    out += "\r\n";
    lastObj = q;
    lastLeftOut_ = leftOut_;
  }
  AppendInt(obj->id, out);
  for (std::size_t i = 0; i < f.Size(); ++i) {
    if (!written(i)) continue;
    out += '\t';
    writeCell(f, i, out);
  }
  out += "\r\n";
  // One block per object, so a line reaches the file in one piece.
  std::span<const RuduzedoFiles::Byte> span(
      reinterpret_cast<const RuduzedoFiles::Byte*>(out.data()), out.size());
  wr->WriteBlock(span, 0, static_cast<int>(span.size()));
}

void ObjWriter::WriteArr(const ComplexArr& arr) {
  for (const ComplexPtr& o : arr) Write(o);
}

// ---- Reader ----

namespace {

constexpr int readChunk = 64 * 1024;
constexpr std::u16string_view readTag = u"RudorovObjects.ObjReader.Read";
constexpr std::size_t quoteLen = 64;  // values quoted in log lines are cut to this

std::u16string Quote(std::u16string_view s) {
  return std::u16string(s.substr(0, std::min(s.size(), quoteLen)));
}

bool AllEmpty(const std::vector<std::u16string_view>& cells) {
  for (const auto& c : cells) {
    if (!c.empty()) return false;
  }
  return true;
}

}  // namespace

void ObjReader::ConnectTo(const RuduzedoFiles::FilePtr& file) {
  rd = file ? file->RdNew() : nullptr;
  names.clear();
  sample_ = nullptr;
  sampleFields_ = nullptr;
  columns_.clear();
  simpleCols_.clear();
  headerLine_.clear();
  known_.clear();
  knownNext_ = 0;
  version = 0;
  lastObj.clear();
  failed = false;
  skipped = 0;
  problem = {};
  buf_.clear();
  bufPos_ = 0;
  lastWasCr_ = false;
  line_ = 0;
}

bool ObjReader::Fill() {
  int remaining = rd->File()->Len() - rd->Pos();
  if (remaining <= 0) return false;
  int n = std::min(remaining, readChunk);
  // Only a buffer that grows is cleared: the block read overwrites what it holds.
  buf_.resize(static_cast<std::size_t>(n));
  rd->ReadBlock(std::span(buf_), 0, n);
  bufPos_ = 0;
  return true;
}

// The bytes of the next line without its end (CR LF, LF or CR); false at the end of
// the file. Bytes beyond the line limit are dropped and reported by `tooLong`.
bool ObjReader::ReadLine(std::string& line, bool& tooLong) {
  line.clear();
  tooLong = false;
  bool any = false;
  for (;;) {
    if (bufPos_ >= static_cast<int>(buf_.size()) && !Fill()) {
      line_ += any ? 1 : 0;
      return any;
    }
    if (lastWasCr_) {
      lastWasCr_ = false;
      if (buf_[bufPos_] == '\n') {
        ++bufPos_;
        continue;
      }
    }
    // The run up to the line's end (or the buffer's) is taken whole.
    const uint8_t* p = buf_.data() + bufPos_;
    const std::size_t avail = buf_.size() - static_cast<std::size_t>(bufPos_);
    const void* cr = std::memchr(p, '\r', avail);
    const std::size_t toCr = cr ? static_cast<const uint8_t*>(cr) - p : avail;
    const void* lf = std::memchr(p, '\n', toCr);
    const std::size_t len = lf ? static_cast<const uint8_t*>(lf) - p : toCr;
    const std::size_t room = static_cast<std::size_t>(maxLineBytes) - line.size();
    if (len > room) tooLong = true;
    line.append(reinterpret_cast<const char*>(p), std::min(len, room));
    any = any || len > 0;
    bufPos_ += static_cast<int>(len);
    if (len == avail) continue;
    const uint8_t b = buf_[bufPos_++];
    any = true;
    ++line_;
    lastWasCr_ = b == '\r';
    return true;
  }
}

void ObjReader::SwapHeader(KnownHeader& k) {
  std::swap(headerLine_, k.line);
  std::swap(names, k.names);
  std::swap(version, k.version);
  std::swap(columns_, k.columns);
  std::swap(simpleCols_, k.simpleCols);
  std::swap(sample_, k.sample);
  std::swap(sampleFields_, k.sampleFields);
}

void ObjReader::HeaderLine(const std::vector<std::u16string_view>& cells, std::string_view line) {
  if (sample_ && line == headerLine_) return;
  for (KnownHeader& k : known_) {
    if (k.sample && k.line == line) {
      SwapHeader(k);
      return;
    }
  }
  if (sample_) {  // kept for when it comes again
    if (known_.size() < maxKnownHeaders) {
      known_.emplace_back();
      SwapHeader(known_.back());
    } else {
      SwapHeader(known_[knownNext_]);
      knownNext_ = (knownNext_ + 1) % maxKnownHeaders;
    }
  }
  Header(cells);
  headerLine_ = sample_ ? line : std::string_view();
}

void ObjReader::Header(const std::vector<std::u16string_view>& cells) {
  headerLine_.clear();
  names.clear();
  version = 0;
  sample_ = nullptr;
  sampleFields_ = nullptr;
  columns_.clear();
  simpleCols_.clear();
  if (cells.empty()) return;
  const std::u16string_view cell = cells[0];
  std::u16string q(cell);
  std::size_t end = cell.size(), i = end;
  while (i > 0 && RuduzedoStrings::IsDigit(cell[i - 1])) --i;
  if (i < end && i > 0 && cell[i - 1] == u'.' && end - i <= maxVersionDigits) {
    q = cell.substr(0, i - 1);
    version = RuduzedoStrings::Int(std::u16string_view(cell).substr(i));
  }
  ObjectPtr proto = q.empty() ? nullptr : RuduzedoObjects::New(q);
  sample_ = std::dynamic_pointer_cast<RuduzedoObjects::Complex>(proto);
  if (!sample_) {
    RuduzedoLog::Error(std::u16string(readTag) + u" invalid qualident: " + Quote(cell));
    return;
  }
  names.reserve(cells.size());
  names.push_back(q);
  for (std::size_t k = 1; k < cells.size(); ++k) names.emplace_back(cells[k]);

  // The type itself decides which field a name means (a type may match names without
  // regard to case); ask it once per column and remember the answer's position.
  const RuduzedoObjects::FieldLayout* layout = sample_->Layout();
  if (layout == nullptr) sampleFields_ = sample_->Fields();
  const std::size_t count = layout ? layout->Size() : sampleFields_ ? sampleFields_->size() : 0;
  auto fieldAt = [&](std::size_t p) -> RuduzedoObjects::Object* {
    return layout ? &sample_->FieldAt(p) : (*sampleFields_)[p].obj.get();
  };
  columns_.assign(names.size(), unknownField);
  simpleCols_.assign(names.size(), {});
  for (std::size_t k = 1; k < names.size(); ++k) {
    if (names[k].empty() || count == 0) continue;
    int pos = layout ? layout->Find(names[k]) : -1;
    if (pos < 0) {
      ObjectPtr f = sample_->Field(names[k]);
      if (!f) continue;
      columns_[k] = askField;
      for (std::size_t p = 0; p < count && pos < 0; ++p) {
        if (fieldAt(p) == f.get()) pos = static_cast<int>(p);
      }
      if (pos < 0) continue;
    }
    columns_[k] = pos;
    if (auto* simple = dynamic_cast<const RuduzedoObjects::Simple*>(fieldAt(pos))) {
      simpleCols_[k] = {&typeid(*simple), TakingOf(*simple)};
    }
  }
}

namespace {

// Decimal digits naming an id >= 0 that fits 32 bits.
bool IdText(std::u16string_view t) {
  if (t.empty() || !std::all_of(t.begin(), t.end(), RuduzedoStrings::IsDigit)) return false;
  t.remove_prefix(std::min(t.find_first_not_of(u'0'), t.size() - 1));
  return t.size() < 10 || (t.size() == 10 && t <= u"2147483647");
}

}  // namespace

namespace {

// Whether a list of ids took its text: every item an id, none twice.
bool TakesIds(const RuduzedoObjects::RefMulti& m, std::u16string_view text) {
  std::size_t items = 0, pos = 0;
  while (pos <= text.size()) {
    std::size_t end = std::min(text.find(u',', pos), text.size());
    int32_t plain = 0;
    if (RuduzedoObjects::PlainId(text.substr(pos, end - pos), plain)) {
      items += plain > 0 ? 1 : 0;
      pos = end + 1;
      continue;
    }
    std::u16string item(text.substr(pos, end - pos));
    RuduzedoStrings::KillChar(item, u' ');
    if (!IdText(item)) return false;
    items += RuduzedoStrings::IntL(item) > 0 ? 1 : 0;
    pos = end + 1;
  }
  return static_cast<std::size_t>(m.Count()) == items;  // no id twice
}

}  // namespace

bool Takes(const RuduzedoObjects::Simple& s, std::u16string_view text) {
  if (dynamic_cast<const RuduzedoObjects::Reference*>(&s)) return IdText(text);
  if (auto* m = dynamic_cast<const RuduzedoObjects::RefMulti*>(&s)) return TakesIds(*m, text);
  // The numeric and calendar types end cleared (empty text form) when the text does
  // not parse.
  return !s.StrGet().empty();
}

// How `Takes` answers for a field of s's exact type: from its value where it can.
ObjReader::Taking ObjReader::TakingOf(const RuduzedoObjects::Simple& s) {
  const std::type_info& t = typeid(s);
  if (t == typeid(RuduzedoObjects2::Currency)) return Taking::amount;
  if (t == typeid(RuduzedoObjects::Decimal)) return Taking::decimal;
  if (t == typeid(RuduzedoObjects::Integer)) return Taking::integer;
  if (t == typeid(RuduzedoObjects::Real)) return Taking::real;
  if (t == typeid(RuduzedoObjects::Longint)) return Taking::longint;
  if (dynamic_cast<const RuduzedoObjects::Reference*>(&s) != nullptr) return Taking::id;
  if (dynamic_cast<const RuduzedoObjects::RefMulti*>(&s) != nullptr) return Taking::ids;
  return Taking::text;  // a text form that is empty or not, as its length tells
}

// Takes, asked without making the field's text form. A numeric field has an empty text
// form exactly when it is cleared.
bool ObjReader::TakesAs(Taking taking, const RuduzedoObjects::Simple& s, std::u16string_view text) {
  switch (taking) {
    case Taking::amount: {
      const auto& c = static_cast<const RuduzedoObjects2::Currency&>(s);
      return !(c.val == 0 && c.null);
    }
    case Taking::decimal: {
      const auto& d = static_cast<const RuduzedoObjects::Decimal&>(s);
      return !(d.val.val == 0 && d.null);
    }
    case Taking::integer:
      return !static_cast<const RuduzedoObjects::Integer&>(s).null;
    case Taking::real: {
      const auto& r = static_cast<const RuduzedoObjects::Real&>(s);
      return !(r.val == 0.0 && r.null);
    }
    case Taking::longint:
      return !static_cast<const RuduzedoObjects::Longint&>(s).null;
    case Taking::text:
      return s.StrLen() > 0;
    case Taking::id:
      return IdText(text);
    case Taking::ids:
      return TakesIds(static_cast<const RuduzedoObjects::RefMulti&>(s), text);
    case Taking::general:
      break;
  }
  return Takes(s, text);
}

void ObjReader::Fail(Fault fault, std::u16string_view type, std::u16string_view field,
                     std::u16string_view text) {
  static constexpr std::u16string_view what[] = {u"", u"invalid escape", u"line too long",
                                                 u"text too long", u"invalid value"};
  std::u16string where = type.empty() ? std::u16string() : std::u16string(type);
  if (!field.empty()) where += u"." + std::u16string(field);
  RuduzedoLog::Error(std::u16string(readTag) + u" line " + RuduzedoStrings::IntToStr(line_) +
                     u": " + (where.empty() ? u"" : where + u" ") +
                     std::u16string(what[static_cast<int>(fault)]) +
                     (text.empty() ? u"" : u": " + Quote(text)));
  lineFault_ = fault;
  if (problem.fault != Fault::none) return;
  problem = {fault, line_, std::u16string(type), std::u16string(field), Quote(text)};
}

// The field a cell of column col goes to: the same position as in the sample when the
// object is laid out as the sample is or its table agrees there, else whatever the
// object's own lookup answers.
RuduzedoObjects::Object* ObjReader::CellField(RuduzedoObjects::Complex& obj, bool laidOut,
                                              const RuduzedoObjects::Fields& fields,
                                              std::size_t col, ObjectPtr& hold) {
  const int pos = columns_[col];
  if (pos == unknownField) return nullptr;
  if (pos >= 0 && laidOut) return &obj.FieldAt(static_cast<std::size_t>(pos));
  if (pos >= 0 && fields && sampleFields_ && static_cast<std::size_t>(pos) < fields->size()) {
    const RuduzedoObjects::FieldEntry& e = (*fields)[pos];
    if (e.name == (*sampleFields_)[pos].name) return e.obj.get();
  }
  hold = obj.Field(names[col]);
  return hold.get();
}

ComplexPtr ObjReader::ObjectLine(const std::vector<std::u16string_view>& cells, bool& bad) {
  bad = false;
  // A line of empty cells is no object; finding that out must not cost a New.
  if (AllEmpty(cells)) return nullptr;
  if (names.empty()) {
    ++skipped;
    return nullptr;
  }
  ObjectPtr made = sample_->New();
  const RuduzedoObjects::Object* raw = made.get();
  const RuduzedoObjects::Complex& sample = *sample_;
  ComplexPtr obj = raw != nullptr && typeid(*raw) == typeid(sample)
                       ? std::static_pointer_cast<RuduzedoObjects::Complex>(std::move(made))
                       : std::dynamic_pointer_cast<RuduzedoObjects::Complex>(made);
  if (!obj) {
    ++skipped;
    return nullptr;
  }
  const std::u16string_view first = cells[0];
  int32_t id = 0;
  if (!first.empty() && !RuduzedoObjects::PlainInt(first, id)) id = RuduzedoStrings::Int(first);
  if (id == std::numeric_limits<int32_t>::min()) {  // has no positive counterpart
    ++skipped;
    return nullptr;
  }
  obj->IdSet(id);
  bool any = !first.empty();
  // An object laid out as the sample holds the sample's field types at its positions;
  // one whose type gives offsets holds them at the same places too.
  const RuduzedoObjects::FieldLayout* layout = obj->Layout();
  const bool laidOut = layout != nullptr && layout == sample_->Layout();
  const bool placed = laidOut && !layout->Offsets().empty();
  RuduzedoObjects::Fields fields;
  ObjectPtr hold;
  for (std::size_t i = 1; i < cells.size() && i < names.size(); ++i) {
    if (names[i].empty() || cells[i].empty()) continue;
    any = true;
    RuduzedoObjects::Object* f = nullptr;
    if (placed && columns_[i] >= 0) {
      f = &layout->At(*obj, static_cast<std::size_t>(columns_[i]));
    } else {
      if (!laidOut && !fields) fields = obj->Fields();
      f = CellField(*obj, laidOut, fields, i, hold);
    }
    RuduzedoObjects::Simple* s = nullptr;
    Taking taking = Taking::general;
    if (f != nullptr && simpleCols_[i].type != nullptr &&
        (laidOut || typeid(*f) == *simpleCols_[i].type)) {
      s = static_cast<RuduzedoObjects::Simple*>(f);
      taking = simpleCols_[i].taking;
    } else {
      s = dynamic_cast<RuduzedoObjects::Simple*>(f);
    }
    if (s != nullptr) {
      // Amounts are most of a file's cells: read in their stored form here.
      if (taking == Taking::amount &&
          static_cast<RuduzedoObjects2::Currency*>(s)->StrSetStored(cells[i])) {
        continue;
      }
      try {
        s->StrSet(cells[i]);
      } catch (const Ruduzedo::Trap& t) {
        // Cutting or dropping the text would lose it for good once the object is stored.
        if (t.Code() != Ruduzedo::trapStringTooLong) throw;
        Fail(Fault::textTooLong, names[0], names[i], cells[i]);
        bad = true;
        return nullptr;
      }
      if (TakesAs(taking, *s, cells[i])) continue;
      if (reread && reread(names[0], names[i], cells[i], *s)) continue;
      if (strictValues) {
        Fail(Fault::value, names[0], names[i], cells[i]);
        bad = true;
        return nullptr;
      }
      RuduzedoLog::Warn(readTag,
                        names[0] + u"." + names[i] + u" invalid value: " + Quote(cells[i]));
    } else if (auto* c = dynamic_cast<RuduzedoObjects::Complex*>(f)) {
      c->IdSet(RuduzedoStrings::Int(cells[i]));
    }
  }
  if (!any) return nullptr;
  if (obj->Version() < version) {
    RuduzedoLog::Warn(u"RudorovObjects.ObjReader.Read Object: " + names[0] + u" Version: " +
                      RuduzedoStrings::IntToStr(obj->Version()) + u" < File-Version: " +
                      RuduzedoStrings::IntToStr(version));
  }
  lastObj = names[0];
  return obj;
}

namespace {

// UTF-8 to UTF-16 into a reused buffer, which only grows; the line's text is its view.
// `ascii` tells whether the bytes were all ASCII, the common case, which is told eight
// bytes at a time and widened as it is.
std::u16string_view DecodeLine(std::string_view bytes, std::u16string& out, bool& ascii) {
  std::size_t i = 0;
  uint64_t high = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    high |= word;
  }
  for (; i < bytes.size(); ++i) high |= static_cast<unsigned char>(bytes[i]);
  ascii = (high & 0x8080808080808080u) == 0;
  if (!ascii) {
    out = RuduzedoStrings::FromUtf8(bytes);
    return out;
  }
  if (out.size() < bytes.size()) out.resize(bytes.size());
  char16_t* to = out.data();
  for (std::size_t k = 0; k < bytes.size(); ++k) to[k] = static_cast<unsigned char>(bytes[k]);
  return {out.data(), bytes.size()};
}

// The end of the cell that starts at `pos` (the position of its TAB, or the line's end)
// and whether it holds a backslash; `backslash` is the first backslash at or after the
// previous cell's start (the line's size: none). TABs and backslashes are never part of a
// longer UTF-8 character, so an ASCII line is searched in its bytes.
std::size_t CellEnd(std::string_view line, std::u16string_view text, bool ascii, std::size_t pos,
                    std::size_t& backslash, bool& escaped) {
  escaped = false;
  if (ascii) {
    const void* tab = std::memchr(line.data() + pos, '\t', line.size() - pos);
    const std::size_t end = tab ? static_cast<const char*>(tab) - line.data() : line.size();
    if (backslash < pos) backslash = std::min(line.find('\\', pos), line.size());
    escaped = backslash < end;
    return end;
  }
  std::size_t end = pos;
  for (; end < text.size() && text[end] != u'\t'; ++end) escaped = escaped || text[end] == u'\\';
  return end;
}

}  // namespace

ComplexPtr ObjReader::Read() {
  Pre(rd != nullptr, 20);
  std::vector<std::u16string_view>& cells = cells_;
  bool tooLong = false;
  while (!failed && ReadLine(lineBytes_, tooLong)) {
    lineFault_ = Fault::none;
    const std::string_view line = lineBytes_;
    bool ascii = true;
    const std::u16string_view text = DecodeLine(line, lineText_, ascii);
    bool bad = tooLong;
    cells.clear();
    // Most lines hold no escape at all: their cells are parts of the line's text.
    std::size_t backslash = std::min(line.find('\\'), line.size());
    escapedCells_.clear();
    for (std::size_t pos = 0;;) {
      bool escaped = false;
      const std::size_t end = CellEnd(line, text, ascii, pos, backslash, escaped);
      if (escaped) escapedCells_.push_back(cells.size());
      cells.push_back(text.substr(pos, end - pos));
      if (end == text.size()) break;
      pos = end + 1;
    }
    // A cell with escapes gets a buffer of its own, one per cell of the line, made before
    // any view is taken of one so that no view is moved away under it.
    if (!escapedCells_.empty() && unescaped_.size() < cells.size()) unescaped_.resize(cells.size());
    for (const std::size_t c : escapedCells_) {
      std::u16string& own = unescaped_[c];
      if (!Unescape(cells[c], own)) {
        bad = true;
        break;
      }
      cells[c] = own;
    }
    if (bad) {
      Fail(tooLong ? Fault::lineTooLong : Fault::escape, u"", u"", tooLong ? u"" : text);
      // A header that cannot be read must not leave the previous one to name the
      // columns of the lines that follow: those are skipped instead.
      const std::u16string_view first = std::u16string_view(text).substr(0, text.find(u'\t'));
      if (!first.empty() && !RuduzedoStrings::IntValid(first)) Header({});
    }
    int32_t id = 0;
    if (!bad && !cells[0].empty() && !RuduzedoObjects::PlainInt(cells[0], id) &&
        !RuduzedoStrings::IntValid(cells[0])) {
      HeaderLine(cells, line);
      continue;
    }
    ComplexPtr obj = bad ? nullptr : ObjectLine(cells, bad);
    if (!bad) {
      if (obj) return obj;
      continue;
    }
    if (strict || lineFault_ == Fault::value) {
      failed = true;
      return nullptr;
    }
    ++skipped;
  }
  return nullptr;
}

namespace {

// Where the object of each id read so far lies: open addressing over one array, since a
// file names as many ids as it holds objects and a node per id would cost an allocation.
class SlotsById {
 public:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  // The slot of the id, `none` when it has none (never had or was removed).
  std::size_t Get(int32_t id) const {
    if (table_.empty()) return none;
    return table_[Find(id)].slot;
  }
  void Put(int32_t id, std::size_t slot) {
    if ((used_ + 1) * 2 > table_.size()) Grow();
    Entry& e = table_[Find(id)];
    if (e.id == 0) {
      e.id = id;
      ++used_;
    }
    e.slot = slot;
  }

 private:
  struct Entry {
    int32_t id = 0;  // 0: free; ids here are > 0
    std::size_t slot = none;
  };

  // The entry of the id, or the free entry where it would go.
  std::size_t Find(int32_t id) const {
    const std::size_t mask = table_.size() - 1;
    std::size_t i = (static_cast<uint32_t>(id) * 2654435761u) & mask;
    while (table_[i].id != 0 && table_[i].id != id) i = (i + 1) & mask;
    return i;
  }
  void Grow() {
    std::vector<Entry> old = std::move(table_);
    table_.assign(old.empty() ? 1024 : old.size() * 2, Entry{});
    for (const Entry& e : old) {
      if (e.id != 0) table_[Find(e.id)] = e;
    }
  }

  std::vector<Entry> table_;  // a power of two in size, at most half used
  std::size_t used_ = 0;
};

}  // namespace

ComplexArr ObjReader::ReadAll() {
  Pre(rd != nullptr, 20);
  ConnectTo(rd->File());
  ComplexArr slots;
  std::set<std::size_t> free;  // emptied slots, lowest first
  SlotsById where;
  auto put = [&](const ComplexPtr& o) {
    std::size_t at = slots.size();
    if (!free.empty()) {
      at = *free.begin();
      free.erase(free.begin());
      slots[at] = o;
    } else {
      slots.push_back(o);
    }
    return at;
  };
  while (ComplexPtr o = Read()) {
    if (o->id < 0) {
      const int32_t id = -o->id;
      const std::size_t at = where.Get(id);
      if (at == SlotsById::none) continue;
      slots[at] = nullptr;
      free.insert(at);
      where.Put(id, SlotsById::none);
    } else if (o->id > 0) {
      const std::size_t at = where.Get(o->id);
      if (at != SlotsById::none) {
        slots[at] = o;
      } else {
        where.Put(o->id, put(o));
      }
    } else {
      put(o);
    }
  }
  if (failed) return {};
  ComplexArr result;
  result.reserve(slots.size() - free.size());
  for (ComplexPtr& o : slots) {
    if (o) result.push_back(std::move(o));
  }
  return result;
}

}  // namespace RudorovObjects
