// Values typed into a form survive any number of saves: written into the page, read
// by the browser, submitted and read back, they stay the same to the code unit.
#include <gtest/gtest.h>

#include <string>

#include "base/core/RuduzedoStrings.h"
#include "base/core/RuduzedoTexts.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/web/RuduzedoWebElementsForms.h"

using namespace RuduzedoWebElements;

namespace {

// What a browser's XML parser makes of page text: references resolved; in an
// attribute every literal white-space character is a blank, in content CR LF is LF.
std::u16string Parsed(std::u16string_view s, bool attribute) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') c = s[++i];
    if (attribute && (c == u'\t' || c == u'\n' || c == u'\r')) c = u' ';
    std::size_t semi = c == u'&' ? s.find(u';', i) : std::u16string_view::npos;
    if (semi == std::u16string_view::npos) {
      out += c;
      continue;
    }
    std::u16string ref(s.substr(i + 1, semi - i - 1));
    i = semi;
    if (ref == u"amp")
      out += u'&';
    else if (ref == u"lt")
      out += u'<';
    else if (ref == u"gt")
      out += u'>';
    else if (ref == u"quot")
      out += u'"';
    else if (ref.size() > 1 && ref[0] == u'#') {
      bool hex = ref[1] == u'x';
      out += static_cast<char16_t>(
          std::stoul(RuduzedoStrings::ToUtf8(ref.substr(hex ? 2 : 1)), nullptr, hex ? 16 : 10));
    } else {
      ADD_FAILURE() << "reference the page cannot carry: " << RuduzedoStrings::ToUtf8(ref);
    }
  }
  return out;
}

// The text between `open` (its end at the next ">") and `close` after it.
std::u16string Between(const std::u16string& page, std::u16string_view open,
                       std::u16string_view close) {
  std::size_t b = page.find(open);
  if (b == std::u16string::npos) return u"<missing>";
  b = open.back() == u'"' ? b + open.size() : page.find(u'>', b) + 1;
  return page.substr(b, page.find(close, b) - b);
}

// A form field as the browser encodes it: every UTF-8 byte as %XX.
std::u16string Encoded(std::u16string_view name, std::u16string_view value) {
  static const char* hex = "0123456789ABCDEF";
  std::u16string out(name);
  out += u'=';
  for (unsigned char b : RuduzedoStrings::ToUtf8(value)) {
    out += {u'%', static_cast<char16_t>(hex[b >> 4]), static_cast<char16_t>(hex[b & 15])};
  }
  return out;
}

std::u16string Written(Element& e, std::u16string_view idPrefix) {
  RuduzedoTexts::TextPtr text = RuduzedoTexts::MemTextNew();
  Param p;
  p.f.ConnectTo(text);
  p.f.ccForm = RuduzedoTexts::ccSpace;
  e.Write(p, idPrefix);
  return RuduzedoTexts::ToString(text);
}

const std::u16string typed[] = {u"Fee &amp; Co <b>", u"a &lt; b", u"\u20ac & \u00fc \"x\"",
                                u"&#9; &nbsp; ]]> <!-- x -->"};

TEST(RuduzedoWebEscapeForms, ATextFieldKeepsWhatWasTypedOverSaves) {
  RuduzedoTexts::Init();
  Init();
  for (const std::u16string& t : typed) {
    InputPtr in = InputNew();
    in->value.Set(t);
    for (int save = 0; save < 3; ++save) {
      std::u16string page = Written(*in, u"c-f");
      std::u16string shown = Parsed(Between(page, u" value=\"", u"\""), true);
      EXPECT_EQ(shown, t) << RuduzedoStrings::ToUtf8(page);
      in->Clear();
      in->QuerySet(RuduzedoWebHttp::ParseUrlEncoded(Encoded(u"c-f", shown)), u"c-f", u"de");
      EXPECT_EQ(in->value.Str(), t) << save;
    }
  }
}

TEST(RuduzedoWebEscapeForms, ATextAreaKeepsTabsAndLineBreaksOverSaves) {
  RuduzedoTexts::Init();
  Init();
  for (const std::u16string& t : typed) {
    const std::u16string text = u"\t" + t + u"\r\nZeile 2\r\n\r\n\tZeile 4";
    TextAreaPtr area = TextAreaNew();
    area->string.Set(text);
    for (int save = 0; save < 3; ++save) {
      std::u16string page = Written(*area, u"c-t");
      std::u16string shown = Parsed(Between(page, u"<textarea", u"</textarea>"), false);
      // A text area submits its line breaks as CR LF.
      std::u16string sent;
      for (char16_t c : shown) sent += c == u'\n' ? std::u16string(u"\r\n") : std::u16string(1, c);
      EXPECT_EQ(sent, text) << RuduzedoStrings::ToUtf8(page);
      area->Clear();
      area->QuerySet(RuduzedoWebHttp::ParseUrlEncoded(Encoded(u"c-t", sent)), u"c-t", u"de");
      EXPECT_EQ(area->string.Str(), text) << save;
    }
  }
}

TEST(RuduzedoWebEscapeForms, ASelectionShowsAndSendsItsEntryAsGiven) {
  RuduzedoTexts::Init();
  Init();
  for (const std::u16string& t : typed) {
    SelectPtr s = SelectNew();
    s->Add(t, t);
    s->Add(u"other", u"2");
    std::u16string page = Written(*s, u"c-s");
    EXPECT_EQ(Parsed(Between(page, u"<option", u"</option>"), false), t);
    std::u16string value = Parsed(Between(page, u"<option value=\"", u"\""), true);
    EXPECT_EQ(value, t);
    s->Clear();
    s->QuerySet(RuduzedoWebHttp::ParseUrlEncoded(Encoded(u"c-s", value)), u"c-s", u"de");
    EXPECT_TRUE(s->In(0));
    EXPECT_FALSE(s->In(1));
  }
}

// A range message is shown once escaped: "usually >= 1" on the screen, "usually &gt;= 1" in
// the page.
TEST(RuduzedoWebEscapeForms, RangeMessagesAreEscapedOnce) {
  RuduzedoTexts::Init();
  Init();
  IntegerPtr i = IntegerNew();
  i->softMin = 1;
  i->QuerySet(RuduzedoWebHttp::ParseUrlEncoded(u"c-i=0"), u"c-i", u"en");
  EXPECT_EQ(i->Check(u"en"), cWarn);
  std::u16string page = Written(*i, u"c-i");
  EXPECT_NE(page.find(u">usually &gt;= 1<"), std::u16string::npos) << RuduzedoStrings::ToUtf8(page);
  EXPECT_EQ(page.find(u"&amp;gt;"), std::u16string::npos);
}

}  // namespace
