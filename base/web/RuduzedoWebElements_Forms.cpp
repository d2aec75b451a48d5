/*
 * Implements the form elements: labels, form begin and end, buttons, plain and typed inputs, file
 * and submit inputs, selection lists and text areas, plus the English and German message texts.
 * Each element is made by its factory, which calls SetDefault. QuerySet then copies the submitted
 * query field named idPrefix into the element, Check validates it and writes any message into its
 * error label, and Write emits the markup with the caption label before it and the error label
 * after it. The error label's "error" or "warn" class is shared state: MessageShown reads it so a
 * rejected text is kept on the next write.
 */
#include "base/web/RuduzedoWebElementsForms.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoMath.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"

namespace RuduzedoWebElements {

using Ruduzedo::Pre;
using RuduzedoTexts::Formatter;
using RuduzedoTypes::DynStr;

// Per-language message sets, registered by Init and looked up by MessagesGet.
RuduzedoLocale::Rsrc messages;

namespace {

// ---- Message texts ----

struct MessageRow {
  // One language's texts in the order MessagesOf copies them; the textarea text carries a ^0
  // placeholder for the count of excess characters.
  std::u16string_view mandatory, chars, usual, format, invalid;
  std::u16string_view typePrefix, typeInt, typeReal, typeDate, typeTime, typeCurrency;
  std::u16string_view decimalplaces, mMultiple, mSingle, mSingleFirst, textarea;
};

constexpr MessageRow english = {u"Mandatory",
                                u"Allowed characters",
                                u"usually",
                                u"Format",
                                u"invalid",
                                u"Type",
                                u"integer number",
                                u"real number",
                                u"date",
                                u"time",
                                u"currency",
                                u"0 or 2 decimal places",
                                u"please select at least one entry",
                                u"please select an entry",
                                u"selection of first entry not allowed",
                                u"^0 exceeding character(s)"};

constexpr MessageRow german = {u"Pflichtfeld",
                               u"Zul\u00e4ssige Zeichen",
                               u"\u00fcblicherweise",
                               u"Format",
                               u"ung\u00fcltig",
                               u"Typ",
                               u"ganze Zahl",
                               u"reelle Zahl",
                               u"Datum",
                               u"Uhrzeit",
                               u"W\u00e4hrung",
                               u"0 oder 2 Nachkommastellen",
                               u"bitte w\u00e4hlen Sie mindestens einen Eintrag aus",
                               u"bitte w\u00e4hlen Sie einen Eintrag aus",
                               u"Auswahl des ersten Eintrags nicht erlaubt",
                               u"^0 Buchstabe(n) zuviel"};

// Copies a row into a fresh Messages, field by field into its nested groups.
std::shared_ptr<Messages> MessagesOf(const MessageRow& r) {
  auto m = std::make_shared<Messages>();
  m->mandatory = r.mandatory;
  m->chars = r.chars;
  m->usual = r.usual;
  m->format = r.format;
  m->invalid = r.invalid;
  m->type.prefix = r.typePrefix;
  m->type.int_ = r.typeInt;
  m->type.real = r.typeReal;
  m->type.date = r.typeDate;
  m->type.time = r.typeTime;
  m->type.currency = r.typeCurrency;
  m->currency.decimalplaces = r.decimalplaces;
  m->select.mMultiple = r.mMultiple;
  m->select.mSingle = r.mSingle;
  m->select.mSingleFirst = r.mSingleFirst;
  m->textarea = r.textarea;
  return m;
}

// ---- Small helpers ----

constexpr std::u16string_view flagWords = u"mandatory disabled readonly";
// The classes Message may add, removed together by ClearErrorLabel; flagWords above is removed the
// same way by ClassFlagsSet.
constexpr std::u16string_view outcomeWords = u"warn error";
// These are appended directly after m.chars in messages, which is why they start with ": ".
constexpr std::u16string_view intChars = u": - 0 1 2 3 4 5 6 7 8 9";
constexpr std::u16string_view realChars = u": - 0 1 2 3 4 5 6 7 8 9 . ,";
constexpr std::u16string_view timeFormat = u": HH:MM[:SS]";
constexpr std::u16string_view timePrecise = u"HH:MM:SS";
constexpr std::u16string_view timeShort = u"HH:MM";
// The length of the HH:MM form that TimeText cuts to.
constexpr std::size_t timeShortLen = 5;
// More digits than a 32-bit integer has cannot be one.
constexpr std::size_t maxIntDigits = 10;
// Amounts are held as whole hundredths, i.e. two decimals.
constexpr int32_t centsScale = 2;
// The languages whose decimal comma the real field knows.
constexpr std::u16string_view realLanguages = u"en,de";

// The types WriteBase accepts after lowering; the empty entry lets an unset or just cleared type
// pass.
constexpr std::u16string_view inputTypes[] = {u"text",   u"password", u"checkbox", u"radio",
                                              u"submit", u"reset",    u"file",     u"hidden",
                                              u"image",  u"button",   u""};

// Space, tab, CR and LF are the white space that Strip removes.
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The text without leading and trailing white space.
std::u16string Strip(std::u16string_view s) {
  // Both ends are trimmed, e.g. "  12 \n" gives "12"; text of only white space gives an empty
  // string.
  std::size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return std::u16string(s.substr(b, e - b));
}

using RuduzedoStrings::Lowered;

// Joins the parts in order into one new string.
std::u16string Concat(std::initializer_list<std::u16string_view> parts) {
  std::u16string s;
  for (std::u16string_view p : parts) s.append(p);
  return s;
}

// Writes the text and then a line end.
void WriteLine(Formatter& f, std::u16string_view text) {
  f.WriteStr(text);
  f.WriteLn();
}

// The outcome of a range check: cOk, or the code and its message.
struct Verdict {
  // Default-constructed, it stands for a value inside all bounds, with no message.
  int code = cOk;
  std::u16string msg;
};

// The range rule shared by the typed fields: hard bounds are errors, soft bounds
// warnings, checked in the order minimum, maximum, soft minimum, soft maximum.
template <class T, class Cmp, class Show>
Verdict Range(const T& v, const std::optional<T>& min, const std::optional<T>& max,
              const std::optional<T>& softMin, const std::optional<T>& softMax, Cmp cmp, Show show,
              const Messages& m) {
  // Example with min 0, max 100 and softMax 50: 120 gives the error "<= 100", 70 gives the warning
  // "usually <= 50", and 30 gives cOk. An absent bound is skipped.
  if (min && cmp(v, *min) < 0) return {cError, Concat({u">= ", show(*min)})};
  if (max && cmp(v, *max) > 0) return {cError, Concat({u"<= ", show(*max)})};
  if (softMin && cmp(v, *softMin) < 0) {
    return {cWarn, Concat({m.usual.Str(), u" >= ", show(*softMin)})};
  }
  if (softMax && cmp(v, *softMax) > 0) {
    return {cWarn, Concat({m.usual.Str(), u" <= ", show(*softMax)})};
  }
  return {};
}

template <class T>
int Cmp3(const T& a, const T& b) {
  // Three-way result from two comparisons, e.g. (3, 5) gives 0 - 1 = -1 and (5, 5) gives 0.
  return (a > b) - (a < b);
}

// A 32-bit integer in decimal; FALSE for anything else, without logging overflow.
bool ParseInt(std::u16string_view s, int32_t& v) {
  if (!RuduzedoStrings::IntValid(s)) return false;
  // Leading zeros after any sign are skipped, keeping one digit. For "+00123": digits = 5 and lead
  // = 1, then two zeros move lead to 3 and leave digits = 3.
  std::size_t digits = s.size() - ((s[0] == u'+' || s[0] == u'-') ? 1 : 0);
  std::size_t lead = s.size() - digits;
  while (digits > 1 && s[lead] == u'0') {
    ++lead;
    --digits;
  }
  if (digits > maxIntDigits) return false;
  // At most 10 significant digits reach IntL, which fits 64 bits, so the range test can reject
  // values such as 3000000000 without overflow.
  int64_t l = RuduzedoStrings::IntL(s);
  if (l < std::numeric_limits<int32_t>::min() || l > std::numeric_limits<int32_t>::max()) {
    return false;
  }
  v = static_cast<int32_t>(l);
  return true;
}

bool ParseReal(std::u16string_view s, double& v) {
  if (!RuduzedoStrings::RealValid(s)) return false;
  v = RuduzedoStrings::Real(s);
  return true;
}

bool GermanReal(std::u16string_view languages) {
  // Only a best fit of German switches to the decimal comma; every other language uses a point.
  return RuduzedoLocale::LangBestFit(languages, realLanguages) == u"de";
}

std::u16string RealText(double v, int frac, std::u16string_view languages) {
  // A negative frac counts as 0 decimals. In German, 3.5 with frac 2 is written with a comma in
  // place of the point.
  std::u16string s = RuduzedoStrings::RealToStr(v, std::max(frac, 0));
  if (GermanReal(languages)) RuduzedoStrings::ExchangeChar(s, u'.', u',');
  return s;
}

// A date in the languages' format; a two-digit year gets its century.
bool ParseDate(std::u16string_view s, std::u16string_view languages, RuduzedoDates::Date& d) {
  d.StrSet(s, languages);
  // A year of 0 to 99 with a month and day set gets CenturyAdd before validation.
  if (d.year >= 0 && d.year <= 99 && d.month > 0 && d.day > 0) d.CenturyAdd();
  return d.Valid();
}

std::optional<RuduzedoDates::Date> DateBound(const RuduzedoDates::Date& d) {
  // An invalid date, e.g. a cleared one, means no bound, so that range test is skipped.
  if (!d.Valid()) return std::nullopt;
  return d;
}

std::u16string TimeText(const RuduzedoDates::Time& t, bool precise) {
  std::u16string s = t.StrGet();
  // Without precise the text is cut to five characters, e.g. "13:45:30" becomes "13:45".
  if (!precise && s.size() > timeShortLen) s.resize(timeShortLen);
  return s;
}

bool ParseTime(std::u16string_view s, RuduzedoDates::Time& t) {
  if (!RuduzedoDates::Time::StrValid(s)) return false;
  t.StrSet(s);
  return true;
}

// 10^n for small n.
int64_t Pow10(int32_t n) {
  int64_t p = 1;
  // Multiplies n times, so n ≤ 0 gives 1.
  for (int32_t i = 0; i < n; ++i) p *= 10;
  return p;
}

// An amount in the languages' number format as hundredths, rounded half up when it has
// more decimals; `scale` receives the decimals typed. FALSE for invalid text and for
// amounts beyond 64 bits.
bool ParseAmount(std::u16string_view s, std::u16string_view languages, int64_t& cents,
                 int32_t& scale) {
  char16_t tSep = 0, dSep = 0;
  // The separators depend on the languages; CurValid rejects malformed text before Cur reads the
  // digits and the decimal count.
  RuduzedoMath::CurSep(languages, tSep, dSep);
  if (!RuduzedoMath::CurValid(s, tSep, dSep)) return false;
  int64_t v = 0;
  if (!RuduzedoMath::Cur(s, tSep, dSep, v, scale)) return false;
  // More than two decimals: IntRound drops scale − 2 places, e.g. scale 3 drops one decimal to
  // reach hundredths.
  if (scale > centsScale) {
    cents = RuduzedoMath::IntRound(v, scale - centsScale);
    return true;
  }
  // Two or fewer decimals are scaled up: "12" (v 12, scale 0) becomes 1200 and "12.5" (v 125,
  // scale 1) becomes 1250. A product beyond 64 bits returns FALSE.
  return !__builtin_mul_overflow(v, Pow10(centsScale - scale), &cents);
}

// Floor division by 100: the whole part of an amount in hundredths.
int64_t WholeUnits(int64_t cents) {
  int64_t q = cents / 100;
  // C++ division truncates toward zero, so a negative remainder takes one off: -150 gives -2, and
  // 1200 gives 12.
  return (cents % 100 < 0) ? q - 1 : q;
}

// With two decimals when `precise` or when the amount has cents; else whole units.
std::u16string AmountText(int64_t cents, bool precise, char16_t tSep, char16_t dSep) {
  // For example, 1250 is written with two decimals, while 1200 without precise is written as 12.
  if (precise || cents % 100 != 0) return RuduzedoMath::CurToStr(cents, centsScale, tSep, dSep);
  return RuduzedoMath::CurToStr(WholeUnits(cents), 0, tSep, dSep);
}

LabelPtr LabelWithClass(std::u16string_view classes) {
  auto l = LabelNew();
  l->class_.Set(classes);
  return l;
}

// An error label with a Br of class `brClasses` as suffix.
LabelPtr ErrorLabel(std::u16string_view classes, std::u16string_view brClasses) {
  auto l = LabelWithClass(classes);
  auto br = BrNew();
  br->class_.Set(brClasses);
  // The Br suffix ends the line after the message.
  l->suffix = br;
  return l;
}

void ClearErrorLabel(const LabelPtr& error) {
  // An element must have its error label. Only the text and the outcome classes are cleared; the
  // label's other classes and its prefix and suffix stay.
  Pre(error != nullptr, 20);
  error->string.Set(u"");
  error->class_.Remove(outcomeWords);
}

RuduzedoWebHttp::QueryNodePtr QueryField(const RuduzedoTrees::TreePtr& query,
                                         std::u16string_view idPrefix) {
  // The query tree and a field name are required; the node returned may be null when the field was
  // not submitted.
  Pre(query != nullptr, 20);
  Pre(!idPrefix.empty(), 21);
  return RuduzedoWebHttp::QueryNodeGet(query, idPrefix);
}

}  // namespace

// ---- Messages ----

const Messages& MessagesGet(std::u16string_view languages) {
  // A language without a registered set, e.g. before Init runs, falls back to English texts built
  // once on first use.
  if (auto m = Ruduzedo::Guard<Messages>(messages.Any(languages))) return *m;
  static const std::shared_ptr<Messages> fallback = MessagesOf(english);
  return *fallback;
}

void Init() {
  // Registers the English and German sets under their language codes.
  messages.AnySet(u"en", MessagesOf(english));
  messages.AnySet(u"de", MessagesOf(german));
}

void ClassFlagsSet(Class& c, bool mandatory, bool disabled, bool readonly) {
  // Removing all three words first makes repeated writes match the current flags instead of piling
  // classes up.
  c.Remove(flagWords);
  if (mandatory) c.Add(u"mandatory");
  if (disabled) c.Add(u"disabled");
  if (readonly) c.Add(u"readonly");
}

// ---- Label ----

void Label::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  WriteGuard guard(*this);
  Formatter& f = p.f;
  // The prefix and suffix are written even when the label element itself is left out.
  WriteSub(p, prefix, idPrefix, idPrefixSuffix);
  // The label element is written only when it has text or a child that will write; otherwise there
  // would be an empty label.
  if (!string.IsVoid() || (child && !child->skipWrite)) {
    f.WriteStr(u"<label");
    class_.Write(f);
    WriteAttrP(f, u"id", id);
    WriteAttrP(f, u"style", style);
    WriteAttrP(f, u"title", title);
    WriteAttrC(f, u"accesskey", accesskey);
    WriteAttrP(f, u"for", for_);
    f.WriteChar(u'>');
    f.WriteStr(string.Str());
    if (child) {
      f.WriteLn();
      WriteSub(p, child, idPrefix, idChildSuffix);
    }
    WriteLine(f, u"</label>");
  }
  WriteSub(p, suffix, idPrefix, idSuffixSuffix);
}

LabelPtr LabelNew() {
  auto e = std::make_shared<Label>();
  e->SetDefault();
  return e;
}

// ---- FormBegin, FormEnd ----

void FormBegin::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  // Both are lowered in place before checking, so "POST" is stored and written as "post".
  enctype = Lowered(enctype.Str());
  method = Lowered(method.Str());
  if (!enctype.Empty() && enctype != u"application/x-www-form-urlencoded" &&
      enctype != u"multipart/form-data") {
    RuduzedoLog::Error(Concat({u"RuduzedoWebElements.FormBegin.enctype ", enctype, u" is wrong."}));
    enctype.Clear();
  }
  if (!method.Empty() && method != u"get" && method != u"post") {
    RuduzedoLog::Error(Concat({u"RuduzedoWebElements.FormBegin.method ", method, u" is wrong."}));
    method.Clear();
  }
  // A multipart encoding with get is only logged; both attributes are still written.
  if ((method.Empty() || method == u"get") && enctype == u"multipart/form-data") {
    RuduzedoLog::Error(Concat(
        {u"RuduzedoWebElements.FormBegin.method ", method, u" conflicts with enctype ", enctype}));
  }
  // A form without an action gets "/" after an error is logged.
  if (action.IsVoid()) {
    RuduzedoLog::Error(u"RuduzedoWebElements.FormBegin.action missing");
    action.Set(u"/");
  }
  Formatter& f = p.f;
  f.WriteStr(u"<form");
  class_.Write(f);
  WriteAttrP(f, u"id", id);
  WriteAttrP(f, u"style", style);
  WriteAttrP(f, u"action", action);
  WriteAttr(f, u"enctype", enctype);
  WriteAttr(f, u"method", method);
  // The inner div gets the id of the form, or idPrefix, followed by "-div".
  f.WriteStr(u"><div id=\"");
  WriteEscaped(f, id.IsVoid() ? idPrefix : id.Str(), crlfSpace);
  WriteLine(f, u"-div\">");
  // A positive session number travels with the form as a hidden field named "session".
  if (p.session > 0) {
    f.WriteTab();
    f.WriteStr(u"<input type=\"hidden\" name=\"session\" value=\"");
    f.WriteInt(p.session);
    WriteLine(f, u"\" />");
  }
}

FormBeginPtr FormBeginNew() {
  auto e = std::make_shared<FormBegin>();
  e->SetDefault();
  return e;
}

void FormEnd::Write(Param& p, std::u16string_view) {
  if (skipWrite) return;
  WriteLine(p.f, u"</div></form>");
}

FormEndPtr FormEndNew() {
  auto e = std::make_shared<FormEnd>();
  e->SetDefault();
  return e;
}

// ---- Button ----

void Button::SetDefault() {
  type = u"submit";
  // A line break with class "button" is added only when no suffix is set yet.
  if (suffix) return;
  auto br = BrNew();
  br->class_.Set(u"button");
  suffix = br;
}

void Button::Write(Param& p, std::u16string_view idPrefix) {
  Pre(!idPrefix.empty(), 20);
  if (skipWrite) return;
  WriteGuard guard(*this);
  Formatter& f = p.f;
  WriteSub(p, prefix, idPrefix, idPrefixSuffix);
  f.WriteStr(u"<button");
  class_.Write(f);
  WriteAttrP(f, u"id", id);
  WriteAttrP(f, u"style", style);
  WriteAttrP(f, u"title", title);
  WriteAttr(f, u"name", idPrefix);
  WriteAttr(f, u"type", type);
  // With no value set, WriteAttrB is used for the value attribute in place of the value text.
  if (value.IsVoid()) {
    WriteAttrB(f, u"value", true);
  } else {
    WriteAttrP(f, u"value", value);
  }
  f.WriteChar(u'>');
  f.WriteStr(string.Str());
  if (child) {
    f.WriteLn();
    WriteSub(p, child, idPrefix, idChildSuffix);
  }
  WriteLine(f, u"</button>");
  WriteSub(p, suffix, idPrefix, idSuffixSuffix);
}

void Button::Clear() { value.Set(u""); }

void Button::QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                      std::u16string_view) {
  auto n = QueryField(query, idPrefix);
  if (!n || !n->val) return;
  std::u16string s = *n->val;
  // Only spaces are trimmed from both ends; tabs and line breaks stay.
  RuduzedoStrings::KillCharHead(s, u' ');
  RuduzedoStrings::KillCharTail(s, u' ');
  value.Set(s);
}

ButtonPtr ButtonNew() {
  auto e = std::make_shared<Button>();
  e->SetDefault();
  return e;
}

// ---- Input ----

void Input::SetDefault() {
  // An empty class list is given, so a plain input adds no type class.
  SetDefaultBase(u"");
  if (size <= 0) size = inputSizeDefault;
}

void Input::Write(Param& p, std::u16string_view idPrefix) { WriteBase(p, idPrefix); }

int Input::Check(std::u16string_view languages) {
  ClearError();
  return CheckMandatory(languages);
}

void Input::Clear() { ClearBase(); }

void Input::ClearError() { ClearErrorLabel(error); }

void Input::QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                     std::u16string_view) {
  auto n = Field(query, idPrefix);
  if (n && n->val) value.Set(*n->val);
}

void Input::ClearBase() { value.Set(u""); }

void Input::SetDefaultBase(std::u16string_view classes) {
  mandatory = false;
  disabled = false;
  readonly = false;
  // The caption label gets the classes "input <classes>" and the error label "inpute <classes>"
  // with a Br of "input <classes>", e.g. "inpute integer" for integers. Both are made only when
  // none exist yet.
  class_.Add(classes);
  value.Set(u"");
  std::u16string words = Concat({u"input ", classes});
  if (!label) label = LabelWithClass(words);
  if (!error) error = ErrorLabel(Concat({u"inpute ", classes}), words);
}

void Input::WriteBase(Param& p, std::u16string_view idPrefix) {
  Pre(!idPrefix.empty(), 20);
  if (skipWrite) return;
  WriteGuard guard(*this);
  Formatter& f = p.f;
  // An unknown type is logged and cleared to empty, which the empty entry in inputTypes accepts.
  type = Lowered(type.Str());
  if (std::find(std::begin(inputTypes), std::end(inputTypes), type.Str()) == std::end(inputTypes)) {
    RuduzedoLog::Error(Concat({u"RuduzedoWebElements.Input.WriteBase.type ", type, u" is wrong."}));
    type.Clear();
  }
  // A hidden field writes only name and value, with no label or error, and nothing at all when the
  // value is void.
  if (type == u"hidden") {
    if (value.IsVoid()) return;
    f.WriteStr(u"<input type=\"hidden\" name=\"");
    WriteEscaped(f, idPrefix, crlfSpace);
    f.WriteStr(u"\" value=\"");
    WriteEscaped(f, value.Str(), crlfSpace);
    f.WriteStr(u"\" />");
    return;
  }
  std::u16string fieldId(id.IsVoid() ? idPrefix : id.Str());
  if (label) {
    label->for_.Set(fieldId);
    ClassFlagsSet(label->class_, mandatory, disabled, readonly);
    WriteSub(p, label, idPrefix, idLabelSuffix);
  }
  // A read-only field with roSpan shows its value as span text. The classes are added to a copy,
  // so class_ is left as it was.
  if (readonly && roSpan) {
    Class c = class_;
    c.Add(u"input readonly");
    f.WriteStr(u"<span");
    c.Write(f);
    WriteAttr(f, u"id", fieldId);
    WriteAttrP(f, u"style", style);
    WriteAttrP(f, u"title", title);
    f.WriteChar(u'>');
    WriteEscaped(f, value.Str(), crlfSpace);
    WriteLine(f, u"</span>");
  } else {
    ClassFlagsSet(class_, mandatory, disabled, readonly);
    f.WriteStr(u"<input");
    class_.Write(f);
    WriteAttr(f, u"id", fieldId);
    WriteAttrP(f, u"style", style);
    WriteAttrP(f, u"title", title);
    WriteAttr(f, u"type", type);
    WriteAttr(f, u"name", idPrefix);
    WriteAttrP(f, u"value", value);
    // A check box or radio is marked checked whenever its value is not void.
    WriteAttrB(f, u"checked", (type == u"checkbox" || type == u"radio") && !value.IsVoid());
    if (maxlength > 0) WriteAttrI(f, u"maxlength", maxlength);
    if (size > 0) WriteAttrI(f, u"size", size);
    if (tabindex > 0) WriteAttrI(f, u"tabindex", tabindex);
    WriteAttrB(f, u"disabled", disabled);
    WriteAttrB(f, u"readonly", readonly);
    // Per-type extra attributes, e.g. accept for File.
    WriteAttrsExt(f);
    WriteLine(f, u" />");
  }
  WriteSub(p, error, idPrefix, idErrorSuffix);
}

bool Input::Editable() const { return !skipWrite && !disabled && !readonly; }

bool Input::MessageShown() const {
  // True while an error or warning is displayed; Write methods then keep the user's text.
  return error && (error->class_.In(u"error") || error->class_.In(u"warn"));
}

int Input::Message(int code, std::u16string_view msg) {
  error->string.Set(Escaped(msg, crlfSpace));
  // Any code other than cWarn is marked as "error"; the code is returned so callers can return the
  // call directly.
  error->class_.Add(code == cWarn ? u"warn" : u"error");
  return code;
}

int Input::CheckMandatory(std::u16string_view languages) {
  // Fails only for a mandatory, editable field whose value is void.
  if (!mandatory || !Editable() || !value.IsVoid()) return cOk;
  return Message(cError, MessagesGet(languages).mandatory);
}

RuduzedoWebHttp::QueryNodePtr Input::Field(const RuduzedoTrees::TreePtr& query,
                                           std::u16string_view idPrefix) {
  return QueryField(query, idPrefix);
}

void Input::WriteTooltip(Param& p, std::u16string_view idPrefix, std::u16string_view tooltip) {
  // An explicit title wins over the tooltip. Otherwise the tooltip is set for this one write and
  // set back to empty afterwards, even when WriteBase throws.
  if (!title.IsVoid()) {
    WriteBase(p, idPrefix);
    return;
  }
  title.Set(tooltip);
  try {
    WriteBase(p, idPrefix);
  } catch (...) {
    title.Set(u"");
    throw;
  }
  title.Set(u"");
}

InputPtr InputNew() {
  auto e = std::make_shared<Input>();
  e->SetDefault();
  return e;
}

// ---- Boolean ----

void Boolean::SetDefault() {
  SetDefaultBase(u"boolean");
  type = u"checkbox";
}

void Boolean::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  // A checked box sends "1"; an unchecked one gets an empty value, which WriteBase leaves
  // unchecked.
  value.Set(val ? u"1" : u"");
  WriteBase(p, idPrefix);
}

int Boolean::Check(std::u16string_view) {
  ClearError();
  return cOk;
}

void Boolean::Clear() {
  ClearBase();
  val = false;
}

void Boolean::QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                       std::u16string_view) {
  // The field's presence alone means the box was ticked; an absent field leaves `val` unchanged.
  if (!Field(query, idPrefix)) return;
  val = true;
  value.Set(u"1");
}

BooleanPtr BooleanNew() {
  auto e = std::make_shared<Boolean>();
  e->SetDefault();
  return e;
}

// ---- Integer ----

void Integer::SetDefault() {
  SetDefaultBase(u"integer");
  style.Set(numberStyle);
  if (size <= 0) size = numberSizeDefault;
  min = std::numeric_limits<int32_t>::min();
  max = std::numeric_limits<int32_t>::max();
  softMin = min;
  softMax = max;
}

void Integer::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  // Derived from the bounds' lengths, e.g. a min of -2147483648 (11 characters) against a max of
  // 2147483647 (10) gives 11.
  maxlength = std::max(RuduzedoStrings::IntStrLen(min), RuduzedoStrings::IntStrLen(max));
  // A null field holding 0 shows empty; the user's text is kept while a message is shown.
  if (!MessageShown()) value.Set(null && val == 0 ? u"" : RuduzedoStrings::IntToStr(val));
  WriteTooltip(p, idPrefix, MessagesGet(p.languages).type.int_);
}

int Integer::Check(std::u16string_view languages) {
  Pre(min <= max, 20);
  Pre(softMin <= softMax, 21);
  ClearError();
  const Messages& m = MessagesGet(languages);
  int32_t v = 0;
  std::u16string text = Strip(value.Str());
  if (text.empty()) {
    // A non-editable field returns its mandatory result, which is cOk, without range checks.
    if (int r = CheckMandatory(languages); r != cOk || !Editable()) return r;
    // An optional field left empty counts as 0, so a minimum above 0 still applies.
  } else if (!ParseInt(text, v)) {
    return Message(cError, Concat({m.type.int_, u"; ", m.chars, intChars}));
  }
  // v is 0 here when the field was left empty.
  Verdict r = Range<int32_t>(
      v, min, max, softMin, softMax, Cmp3<int32_t>,
      [](int32_t b) { return RuduzedoStrings::IntToStr(b); }, m);
  return r.code == cOk ? cOk : Message(r.code, r.msg);
}

void Integer::Clear() {
  ClearBase();
  val = 0;
  null = true;
}

void Integer::QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                       std::u16string_view) {
  auto n = Field(query, idPrefix);
  if (!n || !n->val) return;
  std::u16string text = Strip(*n->val);
  value.Set(text);
  int32_t v = 0;
  // The stripped text is kept even when unparseable; null then marks that `val` (0) is not a real
  // value.
  null = !ParseInt(text, v);
  val = null ? 0 : v;
}

IntegerPtr IntegerNew() {
  auto e = std::make_shared<Integer>();
  e->SetDefault();
  return e;
}

// ---- Real ----

void Real::SetDefault() {
  SetDefaultBase(u"real");
  style.Set(numberStyle);
  if (maxlength <= 0) maxlength = realMaxlengthDefault;
  if (size <= 0) size = numberSizeDefault;
  frac = realFracDefault;
  min = -std::numeric_limits<double>::max();
  max = std::numeric_limits<double>::max();
  softMin = min;
  softMax = max;
}

void Real::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  // Written with the field's frac decimals in the output languages' decimal style.
  if (!MessageShown()) value.Set(null && val == 0 ? u"" : RealText(val, frac, p.languages));
  WriteTooltip(p, idPrefix, MessagesGet(p.languages).type.real);
}

int Real::Check(std::u16string_view languages) {
  Pre(min <= max, 20);
  Pre(softMin <= softMax, 21);
  ClearError();
  std::u16string text = Strip(value.Str());
  // Unlike Integer, an empty optional field passes without range checks.
  if (text.empty()) return CheckMandatory(languages);
  const Messages& m = MessagesGet(languages);
  double v = 0;
  if (!ParseReal(text, v)) {
    return Message(cError, Concat({m.type.real, u"; ", m.chars, realChars}));
  }
  // Bounds in messages are shown with the field's own decimals and language.
  auto show = [this, languages](double b) { return RealText(b, frac, languages); };
  Verdict r = Range<double>(v, min, max, softMin, softMax, Cmp3<double>, show, m);
  return r.code == cOk ? cOk : Message(r.code, r.msg);
}

void Real::Clear() {
  ClearBase();
  val = 0;
  null = true;
}

void Real::QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                    std::u16string_view) {
  auto n = Field(query, idPrefix);
  if (!n || !n->val) return;
  std::u16string text = Strip(*n->val);
  value.Set(text);
  double v = 0;
  null = !ParseReal(text, v);
  val = null ? 0 : v;
}

RealPtr RealNew() {
  auto e = std::make_shared<Real>();
  e->SetDefault();
  return e;
}

// ---- Date ----

void Date::SetDefault() {
  SetDefaultBase(u"date");
  if (maxlength <= 0) maxlength = dateMaxlengthDefault;
  if (size <= 0) size = dateMaxlengthDefault;
  min.Set(1000, 1, 1);
  max.Set(2999, 12, 31);
  softMin.Set(1900, 1, 1);
  softMax.Set(2099, 12, 31);
}

void Date::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  std::u16string_view languages = p.languages;
  // The date is written in the languages' date format.
  if (!MessageShown()) value.Set(val.StrGet(languages));
  WriteTooltip(
      p, idPrefix,
      Concat({MessagesGet(languages).type.date, u" ", RuduzedoDates::Date::StrFormat(languages)}));
}

int Date::Check(std::u16string_view languages) {
  // Bound order is checked only when both bounds are valid dates; invalid bounds count as absent.
  if (min.Valid() && max.Valid()) Pre(min.Compare(max) <= 0, 20);
  if (softMin.Valid() && softMax.Valid()) Pre(softMin.Compare(softMax) <= 0, 21);
  ClearError();
  std::u16string text = Strip(value.Str());
  if (text.empty()) return CheckMandatory(languages);
  const Messages& m = MessagesGet(languages);
  RuduzedoDates::Date d;
  if (!ParseDate(text, languages, d)) {
    return Message(cError, Concat({m.type.date, u"; ", m.format, u": ",
                                   RuduzedoDates::Date::StrFormat(languages)}));
  }
  auto cmp = [](const RuduzedoDates::Date& a, const RuduzedoDates::Date& b) {
    return a.Compare(b);
  };
  auto show = [languages](const RuduzedoDates::Date& b) { return b.StrGet(languages); };
  Verdict r = Range<RuduzedoDates::Date>(d, DateBound(min), DateBound(max), DateBound(softMin),
                                         DateBound(softMax), cmp, show, m);
  return r.code == cOk ? cOk : Message(r.code, r.msg);
}

void Date::Clear() {
  ClearBase();
  val.Clear();
}

void Date::QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                    std::u16string_view languages) {
  auto n = Field(query, idPrefix);
  if (!n || !n->val) return;
  std::u16string text = Strip(*n->val);
  RuduzedoDates::Date d;
  // Unparseable text is kept as typed with `val` cleared. A parsed date is written back in the
  // languages' format, so a two-digit year shows its century.
  if (!ParseDate(text, languages, d)) {
    val.Clear();
    value.Set(text);
    return;
  }
  val = d;
  value.Set(d.StrGet(languages));
}

DatePtr DateNew() {
  auto e = std::make_shared<Date>();
  e->SetDefault();
  return e;
}

// ---- Time ----

void Time::SetDefault() {
  SetDefaultBase(u"time");
  if (maxlength <= 0) maxlength = timeMaxlengthDefault;
  if (size <= 0) size = timeMaxlengthDefault;
  min.reset();
  max.reset();
  softMin.reset();
  softMax.reset();
}

void Time::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  // A null time shows empty; otherwise seconds appear only in precise mode.
  if (!MessageShown()) value.Set(null ? u"" : TimeText(val, precise));
  WriteTooltip(
      p, idPrefix,
      Concat({MessagesGet(p.languages).type.time, u" ", precise ? timePrecise : timeShort}));
}

int Time::Check(std::u16string_view languages) {
  auto cmp = [](const RuduzedoDates::Time& a, const RuduzedoDates::Time& b) {
    return a.Compare(b);
  };
  // Absent bounds are not compared.
  if (min && max) Pre(cmp(*min, *max) <= 0, 20);
  if (softMin && softMax) Pre(cmp(*softMin, *softMax) <= 0, 21);
  ClearError();
  std::u16string text = Strip(value.Str());
  if (text.empty()) return CheckMandatory(languages);
  const Messages& m = MessagesGet(languages);
  RuduzedoDates::Time t;
  if (!ParseTime(text, t)) {
    return Message(cError, Concat({m.type.time, u"; ", m.format, timeFormat}));
  }
  // A bound with seconds is shown with them even where the field hides seconds.
  auto show = [this](const RuduzedoDates::Time& b) {
    return TimeText(b, precise || b.second != 0);
  };
  Verdict r = Range<RuduzedoDates::Time>(t, min, max, softMin, softMax, cmp, show, m);
  return r.code == cOk ? cOk : Message(r.code, r.msg);
}

void Time::Clear() {
  ClearBase();
  val.Clear();
  null = true;
}

void Time::QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                    std::u16string_view) {
  auto n = Field(query, idPrefix);
  if (!n || !n->val) return;
  std::u16string text = Strip(*n->val);
  value.Set(text);
  RuduzedoDates::Time t;
  null = !ParseTime(text, t);
  val = null ? RuduzedoDates::Time{} : t;
}

TimePtr TimeNew() {
  auto e = std::make_shared<Time>();
  e->SetDefault();
  return e;
}

// ---- Currency ----

void Currency::SetDefault() {
  SetDefaultBase(u"currency");
  style.Set(numberStyle);
  if (size <= 0) size = numberSizeDefault;
  precise = false;
  min = std::numeric_limits<int64_t>::min();
  max = std::numeric_limits<int64_t>::max();
  softMin = min;
  softMax = max;
  if (error->prefix) return;
  auto span = GenericNew();
  span->tag = u"span";
  span->class_.Set(u"inpute");
  error->prefix = span;
}

void Currency::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  char16_t tSep = 0, dSep = 0;
  RuduzedoMath::CurSep(p.languages, tSep, dSep);
  // Sized for the longer of the two bounds written with two decimals and the languages'
  // separators.
  maxlength =
      static_cast<int>(std::max(RuduzedoMath::CurToStr(min, centsScale, tSep, dSep).size(),
                                RuduzedoMath::CurToStr(max, centsScale, tSep, dSep).size()));
  // 0 with null shows empty, as in the other numeric fields.
  if (!MessageShown()) value.Set(val == 0 && null ? u"" : AmountText(val, precise, tSep, dSep));
  if (auto span = std::dynamic_pointer_cast<Generic>(error ? error->prefix : nullptr)) {
    span->string.Set(Escaped(sign, crlfSpace));
  }
  WriteTooltip(p, idPrefix, MessagesGet(p.languages).type.currency);
}

int Currency::Check(std::u16string_view languages) {
  Pre(min <= max, 20);
  Pre(softMin <= softMax, 21);
  ClearError();
  std::u16string text = Strip(value.Str());
  if (text.empty()) return CheckMandatory(languages);
  const Messages& m = MessagesGet(languages);
  char16_t tSep = 0, dSep = 0;
  RuduzedoMath::CurSep(languages, tSep, dSep);
  int64_t v = 0;
  int32_t scale = 0;
  if (!ParseAmount(text, languages, v, scale)) {
    // The format message shows a sample amount built with the languages' thousands and decimal
    // separators.
    const std::u16string t(1, tSep), d(1, dSep);
    return Message(
        cError, Concat({m.type.currency, u"; ", m.format, u": 1", t, u"234", t, u"567", d, u"89"}));
  }
  // Only 0 or 2 typed decimals are accepted here, e.g. "12.5" (scale 1) or "12.345" (scale 3) are
  // rejected, though QuerySet has already rounded them into `val`.
  if (scale != 0 && scale != centsScale) return Message(cError, m.currency.decimalplaces);
  auto show = [this, tSep, dSep](int64_t b) { return AmountText(b, precise, tSep, dSep); };
  Verdict r = Range<int64_t>(v, min, max, softMin, softMax, Cmp3<int64_t>, show, m);
  return r.code == cOk ? cOk : Message(r.code, r.msg);
}

void Currency::Clear() {
  ClearBase();
  val = 0;
  null = true;
}

void Currency::QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                        std::u16string_view languages) {
  auto n = Field(query, idPrefix);
  if (!n || !n->val) return;
  std::u16string text = Strip(*n->val);
  value.Set(text);
  int64_t v = 0;
  int32_t scale = 0;
  // Any scale parses in QuerySet; the decimal rule is applied only by Check.
  null = !ParseAmount(text, languages, v, scale);
  val = null ? 0 : v;
}

CurrencyPtr CurrencyNew() {
  auto e = std::make_shared<Currency>();
  e->SetDefault();
  return e;
}

// ---- File ----

void File::SetDefault() {
  SetDefaultBase(u"file");
  type = u"file";
}

int File::Check(std::u16string_view languages) {
  ClearError();
  // A mandatory file field passes once a file was uploaded; the value text is not consulted.
  if (!mandatory || !Editable() || file) return cOk;
  return Message(cError, MessagesGet(languages).mandatory);
}

void File::Clear() {
  ClearBase();
  filename.Clear();
  contentType.Clear();
  file = nullptr;
}

void File::QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                    std::u16string_view) {
  auto n = Field(query, idPrefix);
  // Uploads arrive in the node's list; the first file item is taken and the rest are ignored.
  if (!n || !n->list) return;
  for (auto item = n->list->head(); item; item = item->next()) {
    auto up = std::dynamic_pointer_cast<RuduzedoWebHttp::QnFile>(item);
    if (!up) continue;
    filename.SetCut(up->filename.Str());
    contentType = up->contentType;
    file = up->file;
    return;
  }
}

void File::WriteAttrsExt(Formatter& f) { WriteAttrP(f, u"accept", accept); }

FilePtr FileNew() {
  auto e = std::make_shared<File>();
  e->SetDefault();
  return e;
}

// ---- SubmitButton ----

void SubmitButton::SetDefault() {
  SetDefaultBase(u"submit");
  type = u"submit";
  // A submit button has no caption label.
  label = nullptr;
}

void SubmitButton::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  if (!value.IsVoid()) {
    WriteBase(p, idPrefix);
    return;
  }
  // The field name is the value only for this write and set back to void afterwards, even on an
  // exception.
  value.Set(idPrefix);
  try {
    WriteBase(p, idPrefix);
  } catch (...) {
    value.Set(u"");
    throw;
  }
  value.Set(u"");
}

int SubmitButton::Check(std::u16string_view) {
  ClearError();
  return cOk;
}

void SubmitButton::Clear() { pressed = false; }

void SubmitButton::QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                            std::u16string_view) {
  // Presence of the button's name in the query means it was used; Clear resets the flag.
  if (Field(query, idPrefix)) pressed = true;
}

SubmitButtonPtr SubmitButtonNew() {
  auto e = std::make_shared<SubmitButton>();
  e->SetDefault();
  return e;
}

// ---- SelectBase ----

namespace {

std::u16string_view StrOf(const RuduzedoTypes::StrPtr& s) { return RuduzedoTypes::SpStr(s); }

// Visits the entries with their index; `f` returns FALSE to stop.
template <class F>
void ForEntries(const RuduzedoLists::ListPtr& list, F f) {
  if (!list) return;
  int i = 0;
  // i counts from 0 in list order, so indices match Entry and Goto.
  for (auto n = list->head(); n; n = n->next(), ++i) {
    if (!f(i, *RuduzedoLists::As<SelectNode>(n))) return;
  }
}

// Selects the first entry whose value, else whose text, equals `s`.
void SelectFirstMatch(const RuduzedoLists::ListPtr& list, std::u16string_view s) {
  SelectNode* hit = nullptr;
  // Values are searched first, texts only if no value matches. With entries (text "Red", value
  // "1") and (text "1", value "") and s = "1", the first entry is selected.
  ForEntries(list, [&](int, SelectNode& e) {
    if (StrOf(e.value) == s) hit = &e;
    return hit == nullptr;
  });
  if (!hit) {
    ForEntries(list, [&](int, SelectNode& e) {
      if (StrOf(e.string) == s) hit = &e;
      return hit == nullptr;
    });
  }
  if (hit) hit->selected = true;
}

}  // namespace

int SelectBase::Check(std::u16string_view languages) { return CheckBase(languages); }

void SelectBase::Clear() { ClearBase(); }

void SelectBase::ClearError() { ClearErrorLabel(error); }

void SelectBase::QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                          std::u16string_view) {
  auto n = QueryField(query, idPrefix);
  if (!n) return;
  // Selections already made stay; the query only adds selections. The submitted value comes first,
  // then the list items.
  queryValues.clear();
  if (n->val) queryValues.push_back(*n->val);
  if (n->list) {
    for (auto item = n->list->head(); item; item = item->next()) {
      auto v = std::dynamic_pointer_cast<RuduzedoWebHttp::QnVal>(item);
      if (v) queryValues.emplace_back(StrOf(v->val));
    }
  }
  for (const std::u16string& v : queryValues) {
    // An empty value stops matching for the rest of the values.
    if (v.empty()) break;
    SelectFirstMatch(list, v);
  }
}

void SelectBase::Add(std::u16string_view string, std::u16string_view value) {
  // The list is made on first Add; entries append in call order.
  if (!list) list = RuduzedoLists::NewOf<SelectNode>();
  auto e = std::make_shared<SelectNode>();
  e->string = RuduzedoTypes::SpNew(string);
  e->value = RuduzedoTypes::SpNew(value);
  list->AddTail(e);
}

void SelectBase::Change(int index, std::u16string_view string, std::u16string_view value) {
  SelectNodePtr e = Entry(index);
  Pre(e != nullptr, 20);
  e->string = RuduzedoTypes::SpNew(string);
  e->value = RuduzedoTypes::SpNew(value);
}

int SelectBase::CheckBase(std::u16string_view languages) {
  ClearError();
  if (skipWrite || readonly || !mandatory) return cOk;
  const Messages& m = MessagesGet(languages);
  // A mandatory select with nothing chosen fails with the single or multiple wording.
  int first = FirstSelected();
  if (first < 0) {
    return Message(
        Concat({m.mandatory, u": ", multiple ? m.select.mMultiple.Str() : m.select.mSingle.Str()}));
  }
  if (multiple || first != 0) return cOk;
  int count = 0;
  ForEntries(list, [&count](int, SelectNode& e) {
    count += e.selected ? 1 : 0;
    return true;
  });
  SelectNodePtr e = Entry(0);
  // A single select whose only choice is the first entry fails when that entry's text and value
  // are both empty, i.e. a blank first entry does not count as a choice.
  if (count != 1 || !StrOf(e->string).empty() || !StrOf(e->value).empty()) return cOk;
  return Message(Concat({m.mandatory, u": ", m.select.mSingleFirst}));
}

void SelectBase::ClearBase() {
  ForEntries(list, [](int, SelectNode& e) {
    e.selected = false;
    return true;
  });
  queryValues.clear();
}

void SelectBase::Excl(int from, int to) {
  ForEntries(list, [from, to](int i, SelectNode& e) {
    if (i >= from && i <= to) e.selected = false;
    return true;
  });
}

void SelectBase::ExclString(std::u16string_view s) {
  ForEntries(list, [s](int, SelectNode& e) {
    if (StrOf(e.string) == s) e.selected = false;
    return true;
  });
}

void SelectBase::ExclValue(std::u16string_view s) {
  ForEntries(list, [s](int, SelectNode& e) {
    if (StrOf(e.value) == s) e.selected = false;
    return true;
  });
}

int SelectBase::FirstSelected() const {
  // The visit stops at the first selected entry; -1 means none is selected.
  int first = -1;
  ForEntries(list, [&first](int i, SelectNode& e) {
    if (e.selected) first = i;
    return first < 0;
  });
  return first;
}

std::u16string SelectBase::GetString(int index) const {
  SelectNodePtr e = Entry(index);
  Pre(e != nullptr, 20);
  return std::u16string(StrOf(e->string));
}

std::u16string SelectBase::GetValue(int index) const {
  SelectNodePtr e = Entry(index);
  Pre(e != nullptr, 20);
  return std::u16string(StrOf(e->value));
}

bool SelectBase::In(int index) const {
  SelectNodePtr e = Entry(index);
  return e && e->selected;
}

void SelectBase::Incl(int from, int to) {
  ForEntries(list, [from, to](int i, SelectNode& e) {
    if (i >= from && i <= to) e.selected = true;
    return true;
  });
}

void SelectBase::InclString(std::u16string_view s) {
  ForEntries(list, [s](int, SelectNode& e) {
    if (StrOf(e.string) == s) e.selected = true;
    return true;
  });
}

void SelectBase::InclValue(std::u16string_view s) {
  ForEntries(list, [s](int, SelectNode& e) {
    if (StrOf(e.value) == s) e.selected = true;
    return true;
  });
}

void SelectBase::ListClear() { list = nullptr; }

void SelectBase::ListFill(const RuduzedoObjects::ComplexArr& objects,
                          std::u16string_view fieldName) {
  Pre(!fieldName.empty(), 21);
  ListClear();
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (!objects[i]) continue;
    auto field = std::dynamic_pointer_cast<RuduzedoObjects::Simple>(objects[i]->Field(fieldName));
    if (!field) continue;
    // The value is the object's index in the array, so skipped null objects or empty texts leave
    // gaps, e.g. values "0" and "2".
    std::u16string text = field->StrGet();
    if (!text.empty()) Add(text, RuduzedoStrings::IntToStr(static_cast<int64_t>(i)));
  }
}

RuduzedoSets::BigSetPtr SelectBase::SelectionGetBigSet() const {
  auto set = RuduzedoSets::BigSetNew(Len());
  ForEntries(list, [&set](int i, SelectNode& e) {
    if (e.selected) set->Incl(i);
    return true;
  });
  return set;
}

std::u16string SelectBase::SelectionGetCsv(char16_t delimiter) const {
  std::u16string csv;
  bool first = true;
  ForEntries(list, [&](int, SelectNode& e) {
    if (!e.selected) return true;
    // The value is preferred, else the text; entries with neither are skipped. Red (value "1") and
    // Blue (no value) with ',' give "1,Blue".
    std::u16string_view item = StrOf(e.value).empty() ? StrOf(e.string) : StrOf(e.value);
    if (item.empty()) return true;
    if (!first) csv.push_back(delimiter);
    csv.append(item);
    first = false;
    return true;
  });
  return csv;
}

void SelectBase::SelectionSetCsv(std::u16string_view text, char16_t delimiter) {
  if (!list) {
    RuduzedoLog::Info(Concat(
        {u"RuduzedoWebElements.SelectBase.SelectionSetCsv list = NIL, valueOrString: ", text}));
    return;
  }
  std::size_t beg = 0;
  // The `<=` lets the last item, after the final delimiter, be read; empty items are skipped, and
  // existing selections are not cleared.
  while (beg <= text.size()) {
    std::size_t end = std::min(text.find(delimiter, beg), text.size());
    std::u16string_view item = text.substr(beg, end - beg);
    if (!item.empty()) SelectFirstMatch(list, item);
    beg = end + 1;
  }
}

int SelectBase::Len() const { return list ? list->len() : 0; }

SelectNodePtr SelectBase::Entry(int index) const {
  // An index out of range gives null instead of walking the list.
  if (index < 0 || index >= Len()) return nullptr;
  return RuduzedoLists::As<SelectNode>(list->Goto(index));
}

int SelectBase::Message(std::u16string_view msg) {
  error->string.Set(Escaped(msg, crlfSpace));
  error->class_.Add(u"error");
  return cError;
}

void SelectBase::LabelPrepare(std::u16string_view target, bool disabled) {
  if (!label) return;
  label->for_.Set(target);
  ClassFlagsSet(label->class_, mandatory, disabled, readonly);
}

// ---- Select ----

void Select::SetDefault() {
  mandatory = false;
  multiple = false;
  readonly = false;
  if (!label) label = LabelWithClass(u"select");
  if (!error) error = ErrorLabel(u"selecte", u"select");
}

void Select::Write(Param& p, std::u16string_view idPrefix) {
  // An empty list writes nothing at all, not even the label.
  if (skipWrite || Len() == 0) return;
  WriteGuard guard(*this);
  Formatter& f = p.f;
  std::u16string fieldId(id.IsVoid() ? idPrefix : id.Str());
  if (readonly) {
    LabelPrepare(u"", disabled);
    // A read-only select lists only its selected entries, with the label and error inside the
    // first item.
    if (FirstSelected() < 0) {
      // An empty list is not valid XHTML: caption and message stand alone.
      WriteSub(p, label, idPrefix, idLabelSuffix);
      WriteSub(p, error, idPrefix, idErrorSuffix);
      return;
    }
    Class c = class_;
    c.Add(u"select readonly");
    f.WriteStr(u"<ul");
    c.Write(f);
    WriteAttr(f, u"id", fieldId);
    WriteAttrP(f, u"style", style);
    WriteAttrP(f, u"title", title);
    WriteLine(f, u">");
    bool first = true;
    ForEntries(list, [&](int, SelectNode& e) {
      if (!e.selected) return true;
      f.WriteTab();
      f.WriteStr(u"<li>");
      if (first) {
        WriteSub(p, label, idPrefix, idLabelSuffix);
        f.WriteTab();
      }
      WriteEscaped(f, StrOf(e.string), crlfSpace);
      if (first) {
        WriteSub(p, error, idPrefix, idErrorSuffix);
        f.WriteTab();
      }
      WriteLine(f, u"</li>");
      first = false;
      return true;
    });
    WriteLine(f, u"</ul>");
    return;
  }
  LabelPrepare(fieldId, disabled);
  WriteSub(p, label, idPrefix, idLabelSuffix);
  ClassFlagsSet(class_, mandatory, disabled, readonly);
  f.WriteStr(u"<select");
  class_.Write(f);
  WriteAttr(f, u"id", fieldId);
  WriteAttrP(f, u"style", style);
  WriteAttrP(f, u"title", title);
  WriteAttr(f, u"name", idPrefix);
  // Without a positive size, a multiple select shows all entries and a single one shows one row.
  WriteAttrI(f, u"size", size > 0 ? size : (multiple ? Len() : 1));
  WriteAttrB(f, u"multiple", multiple);
  WriteAttrB(f, u"disabled", disabled);
  WriteAttrC(f, u"accesskey", accesskey);
  if (tabindex > 0) WriteAttrI(f, u"tabindex", tabindex);
  WriteAttrP(f, u"onchange", onChange);
  WriteLine(f, u">");
  ForEntries(list, [&f](int, SelectNode& e) {
    f.WriteStr(u"<option");
    WriteAttrB(f, u"selected", e.selected);
    WriteAttr(f, u"value", StrOf(e.value));
    f.WriteChar(u'>');
    WriteEscaped(f, StrOf(e.string), crlfSpace);
    WriteLine(f, u"</option>");
    return true;
  });
  WriteLine(f, u"</select>");
  WriteSub(p, error, idPrefix, idErrorSuffix);
}

int Select::Check(std::u16string_view languages) {
  // A disabled select is not validated; its old message is only cleared.
  if (!disabled) return CheckBase(languages);
  ClearError();
  return cOk;
}

SelectPtr SelectNew() {
  auto e = std::make_shared<Select>();
  e->SetDefault();
  return e;
}

// ---- TextArea ----

void TextArea::SetDefault() {
  // The flags are reset every time, but positive cols and rows and existing labels are kept.
  mandatory = false;
  disabled = false;
  readonly = false;
  if (cols <= 0) cols = textAreaColsDefault;
  if (rows <= 0) rows = textAreaRowsDefault;
  if (!label) label = LabelWithClass(u"textarea");
  if (!error) error = ErrorLabel(u"textareae", u"textarea");
}

void TextArea::Write(Param& p, std::u16string_view idPrefix) {
  Pre(!idPrefix.empty(), 20);
  if (skipWrite) return;
  WriteGuard guard(*this);
  Formatter& f = p.f;
  std::u16string fieldId(id.IsVoid() ? idPrefix : id.Str());
  if (label) {
    label->for_.Set(fieldId);
    ClassFlagsSet(label->class_, mandatory, disabled, readonly);
    WriteSub(p, label, idPrefix, idLabelSuffix);
  }
  ClassFlagsSet(class_, mandatory, disabled, readonly);
  f.WriteStr(u"<textarea");
  class_.Write(f);
  WriteAttr(f, u"id", fieldId);
  WriteAttrP(f, u"style", style);
  WriteAttrP(f, u"title", title);
  WriteAttr(f, u"name", idPrefix);
  WriteAttrI(f, u"cols", cols > 0 ? cols : textAreaColsDefault);
  WriteAttrI(f, u"rows", rows > 0 ? rows : textAreaRowsDefault);
  if (tabindex > 0) WriteAttrI(f, u"tabindex", tabindex);
  WriteAttrB(f, u"disabled", disabled);
  WriteAttrB(f, u"readonly", readonly);
  // The text follows the tag directly: an XML parser keeps a line break there as part
  // of the text, which would come back one line longer with every submission.
  f.WriteChar(u'>');
  // No line break is written after '>', and the text keeps its own line breaks through crlfLn.
  WriteEscaped(f, string.Str(), crlfLn);
  WriteLine(f, u"</textarea>");
  WriteSub(p, error, idPrefix, idErrorSuffix);
}

int TextArea::Check(std::u16string_view languages) {
  ClearError();
  if (skipWrite || disabled || readonly) return cOk;
  const Messages& m = MessagesGet(languages);
  // Here only a void text counts as missing; text of only spaces passes.
  if (mandatory && string.IsVoid()) {
    error->string.Set(Escaped(m.mandatory, crlfSpace));
    error->class_.Add(u"error");
    return cError;
  }
  // Length is in UTF-16 units. With maxlength 100 and 103 units, the message reports 3 excess
  // characters; a maxlength of 0 or less means no limit.
  int len = static_cast<int>(string.Str().size());
  if (maxlength <= 0 || len <= maxlength) return cOk;
  error->string.Set(Escaped(
      RuduzedoLocale::ParamStr(m.textarea, RuduzedoStrings::IntToStr(len - maxlength)), crlfSpace));
  error->class_.Add(u"error");
  return cError;
}

void TextArea::Clear() { string.Set(u""); }

void TextArea::ClearError() { ClearErrorLabel(error); }

void TextArea::QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                        std::u16string_view) {
  auto n = QueryField(query, idPrefix);
  // A missing field or value leaves the text unchanged; only trailing spaces, CR and LF are
  // trimmed.
  if (!n || !n->val) return;
  std::u16string_view s = *n->val;
  std::size_t end = s.size();
  while (end > 0 && (s[end - 1] == u' ' || s[end - 1] == u'\r' || s[end - 1] == u'\n')) --end;
  string.Set(s.substr(0, end));
}

TextAreaPtr TextAreaNew() {
  auto e = std::make_shared<TextArea>();
  e->SetDefault();
  return e;
}

}  // namespace RuduzedoWebElements
