#include "base/http/RuduzedoWebEscape.h"

#include <algorithm>
#include <array>
#include <bit>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"

namespace RuduzedoWebEscape {

using RuduzedoTexts::Formatter;

namespace {

// Reference bounds, counted from the ampersand: a numeric reference ends before
// position 7 (5 decimal or 4 hex digits), a name before position 10 (9 characters),
// and a reference needs more than 2 positions before its semicolon.
constexpr std::size_t numRefEnd = 7;
constexpr std::size_t nameRefEnd = 10;
constexpr std::size_t minRefSemicolon = 3;

using RuduzedoStrings::IsDigit;

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsHexDigit(char16_t c) {
  return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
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

bool IsXhtmlEntity(std::u16string_view name) {
  return std::binary_search(std::begin(xhtmlEntities), std::end(xhtmlEntities), name);
}

// Whether a numeric reference names a character XML allows.
bool IsXmlChar(unsigned long c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Whether the ampersand at `amp` begins a character or entity reference that the page
// can carry: the reference's shape, and a declared entity name or a legal character.
bool BeginsReference(std::u16string_view s, std::size_t amp) {
  auto at = [&s](std::size_t i) { return i < s.size() ? s[i] : u'\0'; };
  std::size_t k = amp + 1;
  if (at(k) == u'#') {
    ++k;
    bool hex = at(k) == u'x';
    if (hex) ++k;
    std::size_t digits = k;
    while (k < amp + numRefEnd && (hex ? IsHexDigit(at(k)) : IsDigit(at(k)))) ++k;
    if (at(k) != u';' || k < amp + minRefSemicolon || k == digits) return false;
    unsigned long value = 0;
    for (std::size_t i = digits; i < k; ++i) {
      char16_t c = s[i];
      int d = IsDigit(c) ? c - u'0' : (c | 0x20) - u'a' + 10;
      value = value * (hex ? 16 : 10) + d;
    }
    return IsXmlChar(value);
  }
  if (!IsLetter(at(k))) return false;
  std::size_t name = k;
  while (k < amp + nameRefEnd && (IsLetter(at(k)) || IsDigit(at(k)))) ++k;
  return at(k) == u';' && k >= amp + minRefSemicolon && IsXhtmlEntity(s.substr(name, k - name));
}

// Whether s[i] is half of a surrogate pair that is not complete; such a unit has no
// UTF-8 form and would make the page malformed.
bool LoneSurrogate(std::u16string_view s, std::size_t i) {
  char16_t c = s[i];
  if (c >= 0xD800 && c <= 0xDBFF)
    return i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF;
  if (c >= 0xDC00 && c <= 0xDFFF) return i == 0 || s[i - 1] < 0xD800 || s[i - 1] > 0xDBFF;
  return false;
}

// The ASCII code units escaping looks at: control characters and " & < >.
constexpr char16_t asciiEnd = 0x80;
constexpr std::array<bool, asciiEnd> asciiSpecial = [] {
  std::array<bool, asciiEnd> a{};
  for (char16_t c = 0; c < u' '; ++c) a[c] = true;
  a[u'"'] = a[u'&'] = a[u'<'] = a[u'>'] = true;
  return a;
}();

// The index of the first unit at or after `i` that escaping has to look at: one of the
// special ASCII units or a unit from 0XD800 on (surrogates, 0XFFFE, 0XFFFF); every
// other unit is copied as it is by both rules.
std::size_t SkipPlain(std::u16string_view s, std::size_t i) {
#if defined(__SSE2__)
  // Eight units at a time; flipping the top bit turns the signed compares into
  // unsigned ones.
  const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
  const __m128i control = _mm_set1_epi16(static_cast<short>(u' ' ^ 0x8000));
  const __m128i high = _mm_set1_epi16(static_cast<short>((0xD800 - 1) ^ 0x8000));
  const __m128i quot = _mm_set1_epi16(u'"');
  const __m128i amp = _mm_set1_epi16(u'&');
  const __m128i lt = _mm_set1_epi16(u'<');
  const __m128i gt = _mm_set1_epi16(u'>');
  for (; i + 8 <= s.size(); i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    const __m128i u = _mm_xor_si128(v, flip);
    __m128i m = _mm_or_si128(_mm_cmplt_epi16(u, control), _mm_cmpgt_epi16(u, high));
    m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi16(v, quot), _mm_cmpeq_epi16(v, amp)));
    m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi16(v, lt), _mm_cmpeq_epi16(v, gt)));
    const int hits = _mm_movemask_epi8(m);
    if (hits != 0) return i + (std::countr_zero(static_cast<unsigned>(hits)) >> 1);
  }
#endif
  for (; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c < asciiEnd ? asciiSpecial[c] : c >= 0xD800) return i;
  }
  return s.size();
}

// The escaping core. `put` receives runs of output text, `lineBreak` is called for a
// line break of the input in mode crlfLn. With `keepReferences` an ampersand that
// begins a reference passes, other control characters than CR LF are dropped and
// every other character is copied; without it nothing of the input is taken for markup
// and a TAB of a multi-line text survives as a character reference.
template <class Put, class LineBreak>
void Escape(std::u16string_view in, int mode, bool keepReferences, Put put, LineBreak lineBreak) {
  Ruduzedo::Pre(mode >= crlfNone && mode <= crlfBr, 20);
  in = Terminated(in);
  std::size_t run = 0;  // start of the pending run of copied characters
  auto flush = [&](std::size_t end) {
    if (end > run) put(in.substr(run, end - run));
  };
  for (std::size_t i = SkipPlain(in, 0); i < in.size(); i = SkipPlain(in, i + 1)) {
    char16_t c = in[i];
    if (c >= asciiEnd) {
      if (keepReferences || (c > 0xDFFF && c < 0xFFFE)) continue;
      if (c >= 0xFFFE || LoneSurrogate(in, i)) {
        flush(i);
        run = i + 1;
      }
      continue;
    }
    if (c == u'&' && keepReferences && BeginsReference(in, i)) continue;
    flush(i);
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
      case u'\t':  // kept where line breaks are kept: a text area gives it back
        if (!keepReferences && (mode == crlfLn || mode == crlfBr)) put(u"&#9;");
        break;
      case u'\r':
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
  flush(in.size());
}

void AppendText(std::u16string& out, std::u16string_view in, int mode, bool keepReferences) {
  Escape(
      in, mode, keepReferences, [&out](std::u16string_view s) { out.append(s); },
      [&out] { out.append(u"\r\n"); });
}

std::u16string EscapedText(std::u16string_view in, int mode, bool keepReferences) {
  std::u16string out;
  out.reserve(in.size());
  AppendText(out, in, mode, keepReferences);
  return out;
}

void WriteText(Formatter& f, std::u16string_view in, int mode, bool keepReferences) {
  // The runs hold no control characters: they go out unchecked.
  Escape(
      in, mode, keepReferences, [&f](std::u16string_view s) { f.WriteRun(s); },
      [&f] { f.WriteLn(); });
}

}  // namespace

std::u16string_view Terminated(std::u16string_view s) {
  return s.substr(0, RuduzedoStrings::FindBelow(s, 1));
}

std::u16string Escaped(std::u16string_view in, int mode) { return EscapedText(in, mode, false); }

void WriteEscaped(Formatter& f, std::u16string_view in, int mode) { WriteText(f, in, mode, false); }

void AppendEscaped(std::u16string& out, std::u16string_view in, int mode) {
  AppendText(out, in, mode, false);
}

std::u16string EscapedKeepingReferences(std::u16string_view in, int mode) {
  return EscapedText(in, mode, true);
}

void WriteEscapedKeepingReferences(Formatter& f, std::u16string_view in, int mode) {
  WriteText(f, in, mode, true);
}

}  // namespace RuduzedoWebEscape
