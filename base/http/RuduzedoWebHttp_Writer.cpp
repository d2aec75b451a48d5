// Writing messages: the formatter of header lines and dates, and the message writer.

#include <array>
#include <concepts>

#include "base/core/RuduzedoCrypt.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/http/RuduzedoWebHttp_Internal.h"

namespace RuduzedoWebHttp {

namespace {

constexpr std::u16string_view crlf = u"\r\n";

// Writes the two lowest decimal digits: 7 gives "07", 2024 gives "24".
std::u16string TwoDigits(int v) {
  std::u16string s;
  s += static_cast<char16_t>(u'0' + (v / 10) % 10);
  s += static_cast<char16_t>(u'0' + v % 10);
  return s;
}

std::u16string BasicCredentials(const Credentials& c) {
  std::string bytes;
  auto add = [&bytes](std::u16string_view s) {
    // Only the low byte of each UTF-16 unit is kept, so characters above 255 lose their high byte
    // before the Base64 step; "a" and "b" become "a:b".
    for (char16_t ch : s) bytes += static_cast<char>(ch & 0xFF);
  };
  add(c.user);
  bytes += ':';
  add(c.pw);
  return u"Basic " + RuduzedoCrypt::Base64Code(bytes);
}

// Writes one row of the header field table when the member holds a value.
struct LineWriter {
  Formatter& f;
  std::u16string_view name;

  template <std::size_t N>
  void operator()(Chars<N>* v) const {
    if (!v->Empty()) f.MessageHeader(name, v->Str());
  }
  // Neither an unset pointer nor an empty text writes a line.
  void operator()(StrPtr* v) const {
    if (*v && !(*v)->empty()) f.MessageHeader(name, **v);
  }
  void operator()(int* v) const {
    // Zero and negative numbers count as absent and write no line.
    if (*v > 0) f.MessageHeaderInt(name, *v);
  }
  void operator()(Stamp* v) const {
    // Year 0 marks an unset date, and a date that is not writable is left out rather than written
    // wrongly.
    if (v->year > 0 && HeaderDateWritable(*v)) f.MessageHeaderDate(name, *v);
  }
  void operator()(Credentials* v) const {
    if (v->user.Empty() && v->pw.Empty()) return;
    f.MessageHeader(name, BasicCredentials(*v));
  }
  void operator()(RetryAfter* v) const {
    // A writable date is preferred; the seconds count is used only without one.
    if (v->stamp.year > 0 && HeaderDateWritable(v->stamp)) {
      f.MessageHeaderDate(name, v->stamp);
    } else if (v->seconds > 0) {
      f.MessageHeaderInt(name, v->seconds);
    }
  }
  // Media types and content dispositions write their own value, parameters included.
  template <class V>
  requires std::same_as<V, MediaType> || std::same_as<V, ContentDisposition>
  void operator()(V* v) const {
    if (v->type.Empty()) return;
    f.Ascii(name);
    f.Ascii(u": ");
    v->Write(f);
    f.Crlf();
  }
};

void WriteStartLine(Formatter& f, const HttpMsg& msg) {
  if (auto rq = dynamic_cast<const Request*>(&msg)) {
    f.Latin1(rq->method);
    f.Latin1(u" ");
    // With no URI the line is method, one blank, version: "GET HTTP/1.1".
    if (rq->uri && !rq->uri->empty()) {
      f.Latin1(*rq->uri);
      f.Latin1(u" ");
    }
    f.Latin1(rq->httpVersion);
    f.Crlf();
    return;
  }
  auto rs = dynamic_cast<const Response*>(&msg);
  // A message that is neither a request nor a response fails this guard.
  Ruduzedo::TypeGuard(rs != nullptr);
  f.Latin1(rs->httpVersion);
  f.Latin1(u" ");
  f.Int(rs->statusCode);
  f.Latin1(u" ");
  f.Latin1(rs->reasonPhrase);
  f.Crlf();
}

void CopyBody(const Body& body, RuduzedoFiles::Writer& wr) {
  RuduzedoFiles::ReaderPtr rd = body.file->RdNew();
  if (body.pos > 0) rd->PosSet(body.pos);
  std::array<RuduzedoFiles::Byte, copyBlock> buf;
  int left = body.len;
  while (left > 0) {
    // Each pass takes a full block or what remains: a length of two and a half blocks reads two
    // full blocks, then half a block.
    int n = left < copyBlock ? left : copyBlock;
    rd->ReadBlock(buf, 0, n);
    wr.WriteBlock(buf, 0, n);
    left -= n;
  }
}

}  // namespace

// ---- Formatter ----

void Formatter::Ascii(std::u16string_view s) {
  // The mapper is made on first use and reused by later calls on this formatter.
  if (!ascii_) ascii_ = std::make_shared<RuduzedoFileMappers::ChAscii>();
  for (char16_t ch : s) ascii_->Write(*wr_, ch);
}

void Formatter::Crlf() { Ascii(crlf); }

void Formatter::Date(const Stamp& st) {
  RuduzedoDates::Date d{st.year, st.month, st.day};
  std::u16string s;
  s += RuduzedoDates::WeekdayAbbr(d.DayOfWeek());
  s += u", ";
  s += TwoDigits(st.day);
  s += u' ';
  s += RuduzedoDates::MonthAbbr(st.month);
  s += u' ';
  s += RuduzedoStrings::IntToStr(st.year);
  s += u' ';
  // Day 6, month 11, year 1994 at 8:49:37 gives ", 06 Nov 1994 08:49:37 GMT" after the weekday.
  s += TwoDigits(st.hour) + u":" + TwoDigits(st.minute) + u":" + TwoDigits(st.second);
  s += u" GMT";
  Ascii(s);
}

void Formatter::Int(std::int64_t i) { Ascii(RuduzedoStrings::IntToStr(i)); }

// Control characters are dropped as well, so that no value can end its line early and
// smuggle in a header line of its own.
void Formatter::Latin1(std::u16string_view s) {
  if (!latin1_) latin1_ = std::make_shared<RuduzedoFileMappers::ChLatin1>();
  for (char16_t ch : s) {
    // DEL (127) is dropped along with codes below 32.
    if (ch < 32 || ch == 127) continue;
    latin1_->Write(*wr_, ch);
  }
}

void Formatter::MessageHeader(std::u16string_view name, std::u16string_view value) {
  Ascii(name);
  Ascii(u": ");
  Latin1(value);
  Crlf();
}

void Formatter::MessageHeaderDate(std::u16string_view name, const Stamp& st) {
  Ascii(name);
  Ascii(u": ");
  Date(st);
  Crlf();
}

void Formatter::MessageHeaderInt(std::u16string_view name, std::int64_t i) {
  Ascii(name);
  Ascii(u": ");
  Int(i);
  Crlf();
}

// Years up to 1582 are refused, as are stamps whose own check fails.
bool HeaderDateWritable(const Stamp& st) { return st.year > 1582 && st.Valid(); }

// ---- Writer ----

void Writer::ConnectTo(const RuduzedoFiles::FilePtr& f) {
  file = f;
  // With no file the writer has no stream, and a later `Write` fails its precondition 20.
  wr = f ? f->WrNew() : nullptr;
  pos = 0;
}

void Writer::Write(const HttpMsg* msg) {
  Ruduzedo::Pre(wr != nullptr, 20);
  Ruduzedo::Pre(msg != nullptr, 21);
  // Each message starts where the last one ended, even if the stream was moved in between.
  wr->PosSet(pos);
  // A message without a version writes nothing and leaves `pos` unchanged.
  if (msg->httpVersion.Empty()) return;

  Formatter f(wr);
  WriteStartLine(f, *msg);
  bool isRequest = dynamic_cast<const Request*>(msg) != nullptr;
  // The table hands out mutable references; writing only reads them.
  HttpMsg& m = const_cast<HttpMsg&>(*msg);
  // Table order decides the order of header lines; `Applies` skips rows meant only for the other
  // kind of message.
  for (const fields::Row& row : fields::table) {
    if (!fields::Applies(row.group, isRequest)) continue;
    std::visit(LineWriter{f, row.name}, row.get(m));
  }
  // The empty line ends the header; the body follows it directly.
  f.Crlf();
  if (msg->body.file && msg->body.len > 0) CopyBody(msg->body, *wr);
  // Saved so that the next `Write` appends after this message.
  pos = wr->Pos();
}

}  // namespace RuduzedoWebHttp
