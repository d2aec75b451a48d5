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
