/*
 * Turns text into XHTML-safe output and writes XHTML elements through a Formatter. Escape is the
 * single escaping pass: it stops at the first NUL, copies ordinary characters in runs, and
 * replaces quotes, angle brackets and any ampersand that does not start an acceptable reference.
 * Line breaks are handled by mode; CData collects the result into a string, while WriteCData
 * streams it. The attribute writers, Class and the element Write methods all go through these
 * helpers. DocBegin writes everything up to the open body tag and DocEnd closes it, so a page's
 * elements are written between those two calls.
 */
#include "base/RuduzedoWebElements.h"

#include <algorithm>
#include <iterator>

#include "base/RuduzedoSets.h"
#include "base/RuduzedoStrings.h"
#include "base/Trap.h"

namespace RuduzedoWebElements {

using RuduzedoTexts::Formatter;
using RuduzedoTypes::DynStr;

namespace {

// Separates class names; Words trims only this character, so tabs or other blanks survive
// trimming.
constexpr char16_t wordDelimiter = u' ';
// Reference bounds, counted from the ampersand: a numeric reference ends before
// position 7 (5 decimal or 4 hex digits), a name before position 10 (9 characters),
// and a reference needs more than 2 positions before its semicolon.
constexpr std::size_t numRefEnd = 7;
constexpr std::size_t nameRefEnd = 10;
// Example: "&#9;" has its semicolon at position 3 and passes; "&a;" has it at position 2 and
// fails, so one-letter names are never references.
constexpr std::size_t minRefSemicolon = 3;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsHexDigit(char16_t c) {
  return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The input up to its first 0X, the end of a string in its terminated form.
std::u16string_view Terminated(std::u16string_view s) {
  // Without a NUL, find returns npos and min keeps the whole view.
  return s.substr(0, std::min(s.size(), s.find(u'\0')));
}

// The entity names an XHTML 1.1 page may use (the Latin-1, special and symbol sets of
// its DTD), in code-unit order for binary search. Any other name would make the page
// malformed, so such an ampersand is escaped like a lone one.
constexpr std::u16string_view xhtmlEntities[] = {
    u"AElig",   u"Aacute",  u"Acirc",  u"Agrave",  u"Alpha",   u"Aring",   u"Atilde",   u"Auml",
    u"Beta",    u"Ccedil",  u"Chi",    u"Dagger",  u"Delta",   u"ETH",     u"Eacute",   u"Ecirc",
    u"Egrave",  u"Epsilon", u"Eta",    u"Euml",    u"Gamma",   u"Iacute",  u"Icirc",    u"Igrave",
    u"Iota",    u"Iuml",    u"Kappa",  u"Lambda",  u"Mu",      u"Ntilde",  u"Nu",       u"OElig",
    u"Oacute",  u"Ocirc",   u"Ograve", u"Omega",   u"Omicron", u"Oslash",  u"Otilde",   u"Ouml",
    u"Phi",     u"Pi",      u"Prime",  u"Psi",     u"Rho",     u"Scaron",  u"Sigma",    u"THORN",
    u"Tau",     u"Theta",   u"Uacute", u"Ucirc",   u"Ugrave",  u"Upsilon", u"Uuml",     u"Xi",
    u"Yacute",  u"Yuml",    u"Zeta",   u"aacute",  u"acirc",   u"acute",   u"aelig",    u"agrave",
    u"alefsym", u"alpha",   u"amp",    u"and",     u"ang",     u"apos",    u"aring",    u"asymp",
    u"atilde",  u"auml",    u"bdquo",  u"beta",    u"brvbar",  u"bull",    u"cap",      u"ccedil",
    u"cedil",   u"cent",    u"chi",    u"circ",    u"clubs",   u"cong",    u"copy",     u"crarr",
    u"cup",     u"curren",  u"dArr",   u"dagger",  u"darr",    u"deg",     u"delta",    u"diams",
    u"divide",  u"eacute",  u"ecirc",  u"egrave",  u"empty",   u"emsp",    u"ensp",     u"epsilon",
    u"equiv",   u"eta",     u"eth",    u"euml",    u"euro",    u"exist",   u"fnof",     u"forall",
    u"frac12",  u"frac14",  u"frac34", u"frasl",   u"gamma",   u"ge",      u"gt",       u"hArr",
    u"harr",    u"hearts",  u"hellip", u"iacute",  u"icirc",   u"iexcl",   u"igrave",   u"image",
    u"infin",   u"int",     u"iota",   u"iquest",  u"isin",    u"iuml",    u"kappa",    u"lArr",
    u"lambda",  u"lang",    u"laquo",  u"larr",    u"lceil",   u"ldquo",   u"le",       u"lfloor",
    u"lowast",  u"loz",     u"lrm",    u"lsaquo",  u"lsquo",   u"lt",      u"macr",     u"mdash",
    u"micro",   u"middot",  u"minus",  u"mu",      u"nabla",   u"nbsp",    u"ndash",    u"ne",
    u"ni",      u"not",     u"notin",  u"nsub",    u"ntilde",  u"nu",      u"oacute",   u"ocirc",
    u"oelig",   u"ograve",  u"oline",  u"omega",   u"omicron", u"oplus",   u"or",       u"ordf",
    u"ordm",    u"oslash",  u"otilde", u"otimes",  u"ouml",    u"para",    u"part",     u"permil",
    u"perp",    u"phi",     u"pi",     u"piv",     u"plusmn",  u"pound",   u"prime",    u"prod",
    u"prop",    u"psi",     u"quot",   u"rArr",    u"radic",   u"rang",    u"raquo",    u"rarr",
    u"rceil",   u"rdquo",   u"real",   u"reg",     u"rfloor",  u"rho",     u"rlm",      u"rsaquo",
    u"rsquo",   u"sbquo",   u"scaron", u"sdot",    u"sect",    u"shy",     u"sigma",    u"sigmaf",
    u"sim",     u"spades",  u"sub",    u"sube",    u"sum",     u"sup",     u"sup1",     u"sup2",
    u"sup3",    u"supe",    u"szlig",  u"tau",     u"there4",  u"theta",   u"thetasym", u"thinsp",
    u"thorn",   u"tilde",   u"times",  u"trade",   u"uArr",    u"uacute",  u"uarr",     u"ucirc",
    u"ugrave",  u"uml",     u"upsih",  u"upsilon", u"uuml",    u"weierp",  u"xi",       u"yacute",
    u"yen",     u"yuml",    u"zeta",   u"zwj",     u"zwnj"};

// binary_search is only correct while the table stays sorted by char16_t code units; a name
// inserted out of order can make lookups miss it.
bool IsXhtmlEntity(std::u16string_view name) {
  return std::binary_search(std::begin(xhtmlEntities), std::end(xhtmlEntities), name);
}

// Whether a numeric reference names a character XML allows.
bool IsXmlChar(unsigned long c) {
  // Leaves out the surrogate range D800–DFFF, FFFE, FFFF and the control characters other than
  // tab, LF and CR.
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Whether the ampersand at `amp` begins a character or entity reference that the page
// can carry: the reference's shape, and a declared entity name or a legal character.
bool BeginsReference(std::u16string_view s, std::size_t amp) {
  // Past the end this yields NUL, which matches no digit, letter or semicolon, so lookahead cannot
  // run off the input.
  auto at = [&s](std::size_t i) { return i < s.size() ? s[i] : u'\0'; };
  std::size_t k = amp + 1;
  if (at(k) == u'#') {
    ++k;
    // Only a lowercase x marks hex; "&#X41;" stops at the X with no digits and is escaped.
    bool hex = at(k) == u'x';
    if (hex) ++k;
    std::size_t digits = k;
    while (k < amp + numRefEnd && (hex ? IsHexDigit(at(k)) : IsDigit(at(k)))) ++k;
    // Example "&#65;" (amp 0): digits start at 2, the loop stops at the semicolon at 4, 4 >= 3 and
    // 4 != 2, so 65 is checked. A sixth decimal digit leaves a digit at position 7 instead of ';'
    // and fails. The digit limit also keeps value far below overflow.
    if (at(k) != u';' || k < amp + minRefSemicolon || k == digits) return false;
    unsigned long value = 0;
    for (std::size_t i = digits; i < k; ++i) {
      char16_t c = s[i];
      // OR-ing 0x20 lowercases a hex letter: 'B' (0x42) becomes 'b' (0x62), giving 11.
      int d = IsDigit(c) ? c - u'0' : (c | 0x20) - u'a' + 10;
      value = value * (hex ? 16 : 10) + d;
    }
    return IsXmlChar(value);
  }
  // An entity name must start with a letter; digits are allowed only after it.
  if (!IsLetter(at(k))) return false;
  std::size_t name = k;
  while (k < amp + nameRefEnd && (IsLetter(at(k)) || IsDigit(at(k)))) ++k;
  // At most 9 name characters fit before position 10; "thetasym", the longest in the table, has 8.
  return at(k) == u';' && k >= amp + minRefSemicolon && IsXhtmlEntity(s.substr(name, k - name));
}

// The escaping core. `put` receives runs of output text, `lineBreak` is called for a
// line break of the input in mode crlfLn.
template <class Put, class LineBreak>
void Escape(std::u16string_view in, int mode, Put put, LineBreak lineBreak) {
  // The mode range is enforced through Ruduzedo::Pre with code 20.
  Ruduzedo::Pre(mode >= crlfNone && mode <= crlfBr, 20);
  in = Terminated(in);
  // Characters from run up to the current index are copied unchanged when the run is flushed.
  std::size_t run = 0;  // start of the pending run of copied characters
  auto flush = [&](std::size_t end) {
    // Skips empty runs, for example between two adjacent special characters.
    if (end > run) put(in.substr(run, end - run));
  };
  for (std::size_t i = 0; i < in.size(); ++i) {
    char16_t c = in[i];
    // Printable characters other than the five specials just extend the pending run.
    if (c >= u' ' && c != u'"' && c != u'<' && c != u'>' && c != u'&') continue;
    // A valid reference is kept verbatim, so an already escaped "&amp;" is not doubled into
    // "&amp;amp;".
    if (c == u'&' && BeginsReference(in, i)) continue;
    flush(i);
    // The run restarts after this character, because the character is replaced or dropped rather
    // than copied.
    run = i + 1;
    switch (c) {
      case u'"':
        put(u"&quot;");
        break;
      case u'<':
        put(u"&lt;");
        break;
      case u'>':
        put(u"&gt;");
        break;
      case u'&':
        put(u"&amp;");
        break;
      case u'\r':
        // Only a CR followed by LF counts as a break, and both are consumed. A lone CR, or an LF
        // on its own, reaches no case and is dropped. Example with crlfBr: "a\r\nb" gives "a<br
        // />b"; with crlfNone the pair just vanishes.
        if (i + 1 < in.size() && in[i + 1] == u'\n') {
          ++i;
          run = i + 1;
          if (mode == crlfSpace) put(u" ");
          if (mode == crlfLn) lineBreak();
          if (mode == crlfBr) put(u"<br />");
        }
        break;
      default:  // other control characters are dropped
        break;
    }
  }
  // Copies the characters still pending after the last special one.
  flush(in.size());
}

// The replacements of UnCData.
struct Entity {
  std::u16string_view name;
  char16_t ch;
};
// Only these four are decoded; any other named or numeric reference stays literal text.
constexpr Entity unEntities[] = {
    {u"&quot;", u'"'}, {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}};

void WriteTag(Formatter& f, std::u16string_view text) {
  f.WriteStr(text);
  f.WriteLn();
}

void WriteCssLink(Formatter& f, const DocBegin::Css& css) {
  if (css.href.IsVoid()) return;
  f.WriteTab();
  f.WriteStr(u"<link rel=\"stylesheet\" type=\"text/css\"");
  WriteAttrP(f, u"href", css.href);
  WriteAttrP(f, u"media", css.media);
  WriteAttrP(f, u"title", css.title);
  WriteTag(f, u" />");
}

void WriteStampComment(Formatter& f, std::u16string_view label, const RuduzedoDates::Stamp& s) {
  if (s.year == 0) return;
  f.WriteTab();
  f.WriteStr(u"<!-- ");
  f.WriteStr(label);
  f.WriteStr(u": ");
  f.WriteStr(s.StrGet());
  WriteTag(f, u" -->");
}

void WriteTextComment(Formatter& f, std::u16string_view label, const DynStr& s) {
  if (s.IsVoid()) return;
  f.WriteTab();
  f.WriteStr(u"<!-- ");
  f.WriteStr(label);
  f.WriteStr(u": ");
  f.WriteStr(s.Str());
  WriteTag(f, u" -->");
}

// The argument of a class operation: leading and trailing blanks stripped.
std::u16string_view Words(std::u16string_view s) {
  std::size_t b = s.find_first_not_of(wordDelimiter);
  if (b == std::u16string_view::npos) return {};
  std::size_t e = s.find_last_not_of(wordDelimiter);
  return s.substr(b, e - b + 1);
}

}  // namespace

// ---- Escaping ----

std::u16string CData(std::u16string_view in, int mode) {
  std::u16string out;
  out.reserve(in.size());
  Escape(
      in, mode, [&out](std::u16string_view s) { out.append(s); }, [&out] { out.append(u"\r\n"); });
  return out;
}

void WriteCData(Formatter& f, std::u16string_view in, int mode) {
  Escape(
      in, mode, [&f](std::u16string_view s) { f.WriteStr(s); }, [&f] { f.WriteLn(); });
}

std::u16string UnCData(std::u16string_view in) {
  in = Terminated(in);
  std::u16string out;
  out.reserve(in.size());
  // A single pass that never rescans its output, so "&amp;lt;" decodes to "&lt;", not "<".
  for (std::size_t i = 0; i < in.size(); ++i) {
    const Entity* hit = nullptr;
    if (in[i] == u'&') {
      for (const Entity& e : unEntities) {
        // Near the end substr returns a shorter piece, so the comparison fails instead of reading
        // past the input; the four names differ, so at most one matches.
        if (in.substr(i, e.name.size()) == e.name) hit = &e;
      }
    }
    if (!hit) {
      out.push_back(in[i]);
      continue;
    }
    out.push_back(hit->ch);
    // Minus one because the loop's ++i steps past the last character of the name.
    i += hit->name.size() - 1;
  }
  return out;
}

// ---- Attributes ----

void WriteAttr(Formatter& f, std::u16string_view name, std::u16string_view value) {
  // An empty name, or a value that is empty up to its NUL, omits the attribute entirely rather
  // than writing name="".
  if (name.empty() || Terminated(value).empty()) return;
  f.WriteChar(u' ');
  f.WriteStr(name);
  f.WriteStr(u"=\"");
  // crlfSpace turns each CR LF in the value into a single space.
  WriteCData(f, value, crlfSpace);
  f.WriteChar(u'"');
}

void WriteAttrB(Formatter& f, std::u16string_view name, bool b) {
  // Writes the XHTML boolean form, e.g. checked="checked"; false writes nothing.
  if (b) WriteAttr(f, name, name);
}

void WriteAttrC(Formatter& f, std::u16string_view name, char16_t ch) {
  if (name.empty() || ch == u'\0') return;
  f.WriteChar(u' ');
  f.WriteStr(name);
  f.WriteStr(u"=\"");
  // The single character is escaped like any value, so '"' becomes &quot; and a control character
  // leaves the value empty.
  WriteCData(f, std::u16string_view(&ch, 1), crlfSpace);
  f.WriteChar(u'"');
}

void WriteAttrI(Formatter& f, std::u16string_view name, std::int64_t i) {
  if (name.empty()) return;
  f.WriteChar(u' ');
  f.WriteStr(name);
  f.WriteStr(u"=\"");
  // Integers need no escaping and are written even when zero.
  f.WriteInt(i);
  f.WriteChar(u'"');
}

void WriteAttrP(Formatter& f, std::u16string_view name, const DynStr& s) {
  if (!s.IsVoid()) WriteAttr(f, name, s.Str());
}

void WriteAttrP(Formatter& f, std::u16string_view name, const RuduzedoTypes::StrPtr& s) {
  // A null pointer writes nothing.
  if (s) WriteAttr(f, name, *s);
}

// ---- Class ----

void Class::Add(std::u16string_view s) {
  std::u16string v = val.Str();
  RuduzedoSets::StrAdd(v, Words(s), wordDelimiter);
  // The result is normalised again through Set, which trims it and applies
  // RuduzedoStrings::StripSpace.
  Set(v);
}

bool Class::Contains(std::u16string_view s) const {
  return RuduzedoSets::StrContains(val.Str(), Words(s), wordDelimiter);
}

bool Class::In(std::u16string_view s) const {
  std::u16string_view w = Words(s);
  // An argument that is blank after trimming is never in the set.
  return !w.empty() && RuduzedoSets::StrIn(val.Str(), w, wordDelimiter);
}

void Class::Remove(std::u16string_view s) {
  std::u16string v = val.Str();
  RuduzedoSets::StrRemove(v, Words(s), wordDelimiter);
  Set(v);
}

void Class::Set(std::u16string_view s) {
  std::u16string v(Words(s));
  // Trimming with Words removes only the delimiter at the ends; StripSpace then processes the
  // result.
  RuduzedoStrings::StripSpace(v);
  val = v;
}

// An empty class list writes no attribute, because WriteAttr skips empty values.
void Class::Write(Formatter& f) const { WriteAttr(f, u"class", val.Str()); }

// ---- Elements ----

int ElemForm::Check(std::u16string_view) { return cOk; }

// Example: IdPrefix(u"nav", u"1") gives "nav1"; nested elements build their ids by appending one
// suffix per level.
std::u16string IdPrefix(std::u16string_view idPrefix, std::u16string_view suffix) {
  std::u16string s;
  s.reserve(idPrefix.size() + suffix.size());
  s.append(idPrefix);
  s.append(suffix);
  return s;
}

void WriteSub(Param& p, const ElementPtr& e, std::u16string_view idPrefix,
              std::u16string_view suffix) {
  // A null element is skipped; a present one receives the extended prefix.
  if (e) e->Write(p, IdPrefix(idPrefix, suffix));
}

void Br::Write(Param& p, std::u16string_view) {
  if (skipWrite) return;
  p.f.WriteStr(u"<br");
  class_.Write(p.f);
  WriteTag(p.f, u" />");
}

// Each factory applies SetDefault before the element is handed out.
BrPtr BrNew() {
  auto e = std::make_shared<Br>();
  e->SetDefault();
  return e;
}

void Generic::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  WriteGuard guard(*this);
  Formatter& f = p.f;
  // The prefix and suffix elements are written even when this element itself has no content.
  WriteSub(p, prefix, idPrefix, idPrefixSuffix);
  bool hasChild = child && !child->skipWrite;
  // With a void string and no child to write, the element's tag is left out entirely.
  if (!string.IsVoid() || hasChild) {
    // Without a tag, only the string and the child are written, with no surrounding element.
    if (!tag.Empty()) {
      f.WriteChar(u'<');
      f.WriteStr(tag);
      class_.Write(f);
      WriteAttrP(f, u"id", id);
      WriteAttrP(f, u"style", style);
      WriteAttrP(f, u"title", title);
      if (!attr.IsVoid()) {
        f.WriteChar(u' ');
        // attr is written raw, so it must already be complete, escaped attribute text.
        f.WriteStr(attr.Str());
      }
      f.WriteChar(u'>');
    }
    // The string is written without escaping; callers escape it beforehand, e.g. with CData.
    f.WriteStr(string.Str());
    if (child) {
      f.WriteLn();
      WriteSub(p, child, idPrefix, idChildSuffix);
    }
    if (!tag.Empty()) {
      f.WriteStr(u"</");
      f.WriteStr(tag);
      f.WriteChar(u'>');
    }
    f.WriteLn();
  }
  WriteSub(p, suffix, idPrefix, idSuffixSuffix);
}

GenericPtr GenericNew() {
  auto e = std::make_shared<Generic>();
  e->SetDefault();
  return e;
}

void DocBegin::SetDefault() {
  xml.encoding = u"utf-8";
  doctype.dtdPath = xhtml11SystemId;
  // Defaults give a UTF-8 declaration, the XHTML 1.1 DTD and its content type.
  head.meta.contentType.Set(xhtmlContentType);
}

void DocBegin::Clear() {
  // Only the title and the tmpCss entries are reset; the entries themselves remain, and
  // head.link.css is untouched.
  head.title.Set(u"");
  for (Css& css : head.link.tmpCss) {
    css.href.Set(u"");
    css.media.Set(u"");
    css.title.Set(u"");
  }
}

void DocBegin::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  WriteGuard guard(*this);
  Formatter& f = p.f;
  f.WriteStr(u"<?xml version=\"1.0\"");
  // Written with WriteAttr, so an empty encoding leaves out the encoding attribute.
  WriteAttr(f, u"encoding", xml.encoding.Str());
  WriteTag(f, u" standalone=\"no\" ?>");

  f.WriteStr(u"<!DOCTYPE html PUBLIC \"");
  f.WriteStr(xhtml11PublicId);
  f.WriteStr(u"\" \"");
  f.WriteStr(doctype.dtdPath.Str());
  WriteTag(f, u"\">");

  f.WriteStr(u"<html xmlns=\"");
  f.WriteStr(xhtmlNamespace);
  WriteTag(f, u"\">");
  WriteTag(f, u"<head>");

  f.WriteTab();
  f.WriteStr(u"<title>");
  // noTitle is used when the title is void.
  f.WriteStr(head.title.IsVoid() ? noTitle : head.title.Str());
  WriteTag(f, u"</title>");

  // Stamps whose year is 0 and void texts are skipped by the helpers.
  WriteStampComment(f, u"Version", head.comment.version);
  WriteStampComment(f, u"Now", head.comment.now);
  WriteTextComment(f, u"Creator", head.comment.creator);
  WriteTextComment(f, u"Copyright", head.comment.copyright);
  WriteTextComment(f, u"Feedback", head.comment.feedback);

  f.WriteTab();
  f.WriteStr(u"<meta http-equiv=\"Content-Type\"");
  WriteAttrP(f, u"content", head.meta.contentType);
  WriteTag(f, u" />");

  if (!head.link.shortcuticon.IsVoid()) {
    f.WriteTab();
    f.WriteStr(u"<link rel=\"shortcut icon\" href=\"");
    // This href is written unescaped, unlike the stylesheet hrefs, which go through WriteAttrP.
    f.WriteStr(head.link.shortcuticon.Str());
    WriteTag(f, u"\" />");
  }
  // Permanent stylesheets come before the temporary ones; entries with a void href are skipped.
  for (const Css& css : head.link.css) WriteCssLink(f, css);
  for (const Css& css : head.link.tmpCss) WriteCssLink(f, css);
  // Extra head content is written last inside head, after the links.
  WriteSub(p, head.child, idPrefix, idHeadChildSuffix);
  WriteTag(f, u"</head>");

  f.WriteStr(u"<body");
  body.class_.Write(f);
  WriteAttrP(f, u"id", body.id);
  WriteAttrP(f, u"onload", body.onload);
  WriteAttrP(f, u"onunload", body.onunload);
  WriteAttrP(f, u"style", body.style);
  WriteAttrP(f, u"title", body.title);
  // The body stays open; DocEnd writes the matching close tags.
  WriteTag(f, u">");
}

DocBeginPtr DocBeginNew() {
  auto e = std::make_shared<DocBegin>();
  e->SetDefault();
  return e;
}

void DocEnd::Write(Param& p, std::u16string_view) {
  if (skipWrite) return;
  // Closes the body and html elements that DocBegin opened.
  WriteTag(p.f, u"</body>");
  WriteTag(p.f, u"</html>");
}

DocEndPtr DocEndNew() {
  auto e = std::make_shared<DocEnd>();
  e->SetDefault();
  return e;
}

}  // namespace RuduzedoWebElements
