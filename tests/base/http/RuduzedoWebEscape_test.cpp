#include "base/http/RuduzedoWebEscape.h"

#include <gtest/gtest.h>

#include <string>

#include "base/core/RuduzedoTexts.h"
#include "base/core/Trap.h"

using namespace RuduzedoWebEscape;

namespace {

struct Case {
  std::u16string in;
  int mode;
  std::u16string text;        // Escaped
  std::u16string references;  // EscapedKeepingReferences
};

std::u16string Lone(char16_t c) { return std::u16string(1, c); }

TEST(RuduzedoWebEscape, TextIsEscapedCompletelyReferencesOnlyByTheOtherRule) {
  const Case cases[] = {
      {u"Fee &amp; Co <b>", crlfSpace, u"Fee &amp;amp; Co &lt;b&gt;", u"Fee &amp; Co &lt;b&gt;"},
      {u"a &lt; b", crlfSpace, u"a &amp;lt; b", u"a &lt; b"},
      {u"\u20ac & \u00fc \"x\"", crlfSpace, u"\u20ac &amp; \u00fc &quot;x&quot;",
       u"\u20ac &amp; \u00fc &quot;x&quot;"},
      {u"&#9; &#x41; &nbsp; &bogus;", crlfNone, u"&amp;#9; &amp;#x41; &amp;nbsp; &amp;bogus;",
       u"&#9; &#x41; &nbsp; &amp;bogus;"},
      // A TAB survives as a reference where line breaks do; other control characters go.
      {u"a\tb\u0001c\u001f", crlfLn, u"a&#9;bc", u"abc"},
      {u"a\tb\u0001c\u001f", crlfBr, u"a&#9;bc", u"abc"},
      {u"a\tb\u0001c\u001f", crlfSpace, u"abc", u"abc"},
      {u"a\tb\u0001c\u001f", crlfNone, u"abc", u"abc"},
      // CR LF is the line break of every mode; a lone CR or LF is dropped.
      {u"1\r\n2\r3\n4", crlfNone, u"1234", u"1234"},
      {u"1\r\n2", crlfSpace, u"1 2", u"1 2"},
      {u"1\r\n2", crlfLn, u"1\r\n2", u"1\r\n2"},
      {u"1\r\n2", crlfBr, u"1<br />2", u"1<br />2"},
      // The text ends at its first 0X.
      {std::u16string(u"ab\0<c", 5), crlfSpace, u"ab", u"ab"},
      {u"", crlfSpace, u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Escaped(c.in, c.mode), c.text) << c.mode;
    EXPECT_EQ(EscapedKeepingReferences(c.in, c.mode), c.references) << c.mode;
    std::u16string appended = u"&nbsp;<";  // what is there already stays as it is
    AppendEscaped(appended, c.in, c.mode);
    EXPECT_EQ(appended, u"&nbsp;<" + c.text) << c.mode;
  }
}

TEST(RuduzedoWebEscape, CodeUnitsXmlCannotCarryAreDropped) {
  const std::u16string pair = u"\U0001F600";  // a complete surrogate pair stays
  EXPECT_EQ(Escaped(u"a" + pair + u"b", crlfNone), u"a" + pair + u"b");
  EXPECT_EQ(Escaped(u"a" + Lone(0xD800) + u"b" + Lone(0xDC00), crlfNone), u"ab");
  EXPECT_EQ(Escaped(Lone(0xDBFF) + Lone(0xD800) + pair, crlfNone), pair);
  EXPECT_EQ(Escaped(u"x\uFFFE\uFFFFy\uFFFD", crlfNone), u"xy\uFFFD");
}

TEST(RuduzedoWebEscape, WritingGivesTheSameTextAndTheFormattersLineBreak) {
  RuduzedoTexts::TextPtr text = RuduzedoTexts::MemTextNew();
  RuduzedoTexts::Formatter f;
  f.ConnectTo(text);
  f.ccForm = RuduzedoTexts::ccSpace;  // as on a page: a raw control character would be a blank
  WriteEscaped(f, u"<a\tb>\r\n&amp;", crlfLn);
  f.WriteStr(u"|");
  WriteEscapedKeepingReferences(f, u"<a\tb>\r\n&amp;", crlfLn);
  EXPECT_EQ(RuduzedoTexts::ToString(text), u"&lt;a&#9;b&gt;\r\n&amp;amp;|&lt;ab&gt;\r\n&amp;");
}

// What escaping makes of the single unit `c` between other text, by the rule.
std::u16string ExpectedOf(char16_t c, int mode, bool keepReferences) {
  switch (c) {
    case u'"':
      return u"&quot;";
    case u'<':
      return u"&lt;";
    case u'>':
      return u"&gt;";
    case u'&':
      return u"&amp;";
    case u'\t':
      return !keepReferences && (mode == crlfLn || mode == crlfBr) ? u"&#9;" : u"";
    default:
      break;
  }
  if (c < u' ') return u"";
  if (!keepReferences && (c >= 0xFFFE || (c >= 0xD800 && c <= 0xDFFF))) return u"";
  return std::u16string(1, c);
}

TEST(RuduzedoWebEscape, EveryAsciiUnitAndTheEdgesAboveByBothRulesAndBothPaths) {
  std::u16string units;
  for (char16_t c = 1; c < 0x80; ++c) units.push_back(c);
  for (char16_t c : {0x80, 0xFF, 0x7FF, 0x800, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000,
                     0xFFFD, 0xFFFE, 0xFFFF}) {
    units.push_back(c);
  }
  const std::u16string pair = u"\U0001F600";
  for (int mode : {crlfNone, crlfSpace, crlfLn, crlfBr}) {
    for (bool keep : {false, true}) {
      for (char16_t c : units) {
        // Between ASCII runs long and short, and before a complete surrogate pair.
        const std::u16string in = u"abcdefg" + std::u16string(1, c) + u"h" + pair + u"\u00e4";
        const std::u16string want =
            u"abcdefg" + ExpectedOf(c, mode, keep) + u"h" + pair + u"\u00e4";
        EXPECT_EQ(keep ? EscapedKeepingReferences(in, mode) : Escaped(in, mode), want)
            << static_cast<int>(c) << " " << mode;
        RuduzedoTexts::TextPtr text = RuduzedoTexts::MemTextNew();
        RuduzedoTexts::Formatter f;
        f.ConnectTo(text);
        f.ccForm = RuduzedoTexts::ccHex;  // a control character let through would show
        if (keep) {
          WriteEscapedKeepingReferences(f, in, mode);
        } else {
          WriteEscaped(f, in, mode);
        }
        EXPECT_EQ(RuduzedoTexts::ToString(text), want) << static_cast<int>(c) << " " << mode;
      }
    }
  }
}

TEST(RuduzedoWebEscape, AUnitToEscapeIsFoundAtEveryPositionOfLongerTexts) {
  // Plain fillers on both sides of the 0XD800 bound, the unit at every place of two
  // blocks of eight and a rest, and a second unit after it.
  const char16_t fillers[] = {u'a', u' ', 0x7F, 0x80, 0xD7FF, 0xE000};
  const char16_t units[] = {u'\t', 0x1F, u'"', u'&', u'<', u'>', 0xD800, 0xDFFF, 0xFFFE, 0xFFFF};
  for (char16_t fill : fillers) {
    for (char16_t c : units) {
      for (std::size_t at = 0; at < 21; ++at) {
        std::u16string in(21, fill);
        in[at] = c;
        std::u16string want = std::u16string(at, fill) + ExpectedOf(c, crlfBr, false);
        if (at + 3 < in.size()) {
          in[at + 3] = u'<';
          want += std::u16string(2, fill) + u"&lt;" + std::u16string(in.size() - at - 4, fill);
        } else {
          want += std::u16string(in.size() - at - 1, fill);
        }
        EXPECT_EQ(Escaped(in, crlfBr), want) << static_cast<int>(fill) << " " << at;
      }
    }
  }
}

TEST(RuduzedoWebEscape, AModeOutsideTheFourTraps) {
  for (int mode : {-1, 4}) {
    int code = 0;
    try {
      Escaped(u"x", mode);
    } catch (const Ruduzedo::Trap& t) {
      code = t.Code();
    }
    EXPECT_EQ(code, 20) << mode;
  }
}

}  // namespace
