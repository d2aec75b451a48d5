// The calculator's packed resources: the info texts of the cost form as the
// configuration reader sees them, the include fragments the pages insert, the style
// sheet and the rendered binaries. The pages embed these files verbatim, so a fault here
// (a stray double quote, an unclosed tag, a block element inside a link) breaks pages.
#include "std/RudorovFiles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/RuduzedoStrings.h"
#include "binding/VexokivHostFiles.h"
#include "host/VexohostFiles.h"

namespace {

const std::string resources = std::string(PRAXORIA_SOURCE_DIR) + "/app/resources/";

std::string ReadBytes(const std::string& relPath) {
  std::ifstream in(resources + relPath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    int more = 0;
    if (c < 0x80) {
      more = 0;
    } else if (c >= 0xC2 && c < 0xE0) {
      more = 1;
    } else if (c >= 0xE0 && c < 0xF0) {
      more = 2;
    } else if (c >= 0xF0 && c < 0xF5) {
      more = 3;
    } else {
      return false;
    }
    for (int k = 1; k <= more; ++k) {
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += more + 1;
  }
  return true;
}

// A small markup checker for fragments that are inserted into an XHTML page: tags must
// come from `allowed`, nest properly and be closed; attribute values must be quoted;
// entity references must be ones the page's DTD knows; comments are allowed only as the
// include writer's session marker. Returns an empty text when the fragment passes,
// otherwise what is wrong.
std::string CheckMarkup(std::string_view s, const std::set<std::string>& allowed) {
  static const std::set<std::string> voidTags{"br", "img"};
  static const std::set<std::string> entities{"amp", "lt", "gt", "quot", "nbsp"};
  std::vector<std::string> open;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '&') {
      const size_t semi = s.find(';', i);
      if (semi == std::string_view::npos || semi - i > 10) return "bare & at " + std::to_string(i);
      const std::string name(s.substr(i + 1, semi - i - 1));
      if (name.empty() || (name[0] != '#' && !entities.contains(name))) {
        return "unknown entity &" + name + ";";
      }
      i = semi + 1;
      continue;
    }
    if (s[i] == '>') return "bare > at " + std::to_string(i);
    if (s[i] != '<') {
      ++i;
      continue;
    }
    if (s.substr(i, 4) == "<!--") {
      if (s.substr(i, 15) != "<!--#session-->") return "comment other than the session marker";
      i += 15;
      continue;
    }
    const size_t end = s.find('>', i);
    if (end == std::string_view::npos) return "unclosed tag at " + std::to_string(i);
    std::string_view tag = s.substr(i + 1, end - i - 1);
    // Attribute values may hold the session marker, whose '>' ends `tag` too early.
    while (tag.find("<!--#session--") != std::string_view::npos && tag.size() >= 14 &&
           tag.substr(tag.size() - 14) == "<!--#session--") {
      const size_t next = s.find('>', i + 1 + tag.size() + 1);
      if (next == std::string_view::npos) return "unclosed tag at " + std::to_string(i);
      tag = s.substr(i + 1, next - i - 1);
    }
    const size_t tagEnd = i + 1 + tag.size() + 1;
    const bool closing = !tag.empty() && tag[0] == '/';
    const bool selfClosing = !tag.empty() && tag.back() == '/';
    if (closing) tag.remove_prefix(1);
    if (selfClosing) tag.remove_suffix(1);
    size_t n = 0;
    while (n < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[n])) != 0)) ++n;
    const std::string name(tag.substr(0, n));
    if (!allowed.contains(name)) return "tag <" + name + "> not allowed here";
    // Attributes: name="value" pairs; '=' outside a value must open one.
    const std::string_view attrs = tag.substr(n);
    bool inValue = false;
    for (size_t k = 0; k < attrs.size(); ++k) {
      if (attrs[k] == '"') inValue = !inValue;
      if (!inValue && attrs[k] == '=' && (k + 1 >= attrs.size() || attrs[k + 1] != '"')) {
        return "unquoted attribute in <" + name + ">";
      }
    }
    if (inValue) return "unbalanced quotes in <" + name + ">";
    if (attrs.find("target=") != std::string_view::npos)
      return "target attribute in <" + name + ">";
    if (closing) {
      if (open.empty() || open.back() != name) return "</" + name + "> closes nothing open";
      open.pop_back();
    } else if (voidTags.contains(name)) {
      if (!selfClosing) return "<" + name + "> must be written <" + name + " />";
    } else if (selfClosing) {
      return "<" + name + " /> must have content";
    } else {
      if (name == "a") {
        for (const auto& o : open) {
          if (o == "a") return "link inside a link";
        }
      }
      open.push_back(name);
    }
    i = tagEnd;
  }
  if (!open.empty()) return "<" + open.back() + "> not closed";
  return {};
}

const std::set<std::string> inlineTags{"b",    "strong", "em",  "i",  "br",
                                       "span", "code",   "sub", "sup"};
const std::set<std::string> flowTags{"div", "p",  "h2",   "h3",   "h4",    "ul",     "ol",
                                     "li",  "dl", "dt",   "dd",   "table", "thead",  "tbody",
                                     "tr",  "th", "td",   "a",    "b",     "strong", "em",
                                     "i",   "br", "span", "code", "img",   "sub",    "sup"};

TEST(AppResourcesMarkupCheck, FindsTheFaultsItIsThereFor) {
  struct Row {
    std::string_view text;
    bool ok;
  };
  const Row rows[] = {
      {"<p>Text <b>fett</b><br />weiter &amp; &#8211; &nbsp;</p>", true},
      {"<a href=\"/app?session=<!--#session-->\">x</a>", true},
      {"<p>offen", false},
      {"<p><b>falsch</p></b>", false},
      {"<br>", false},
      {"<form action=\"/\"></form>", false},
      {"<a href=\"#\"><a href=\"#\">x</a></a>", false},
      {"<a href=#>x</a>", false},
      {"<a href=\"/x\" target=\"_blank\">x</a>", false},
      {"A & B", false},
      {"&auml;", false},
      {"<!-- Kommentar -->", false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(CheckMarkup(r.text, flowTags).empty(), r.ok) << r.text;
  }
  EXPECT_FALSE(CheckMarkup("<p>Absatz</p>", inlineTags).empty());
}

// The info pop-ups of the cost form, read exactly as the cost page reads them.
TEST(AppResourcesKosten, EveryInfoKeyHasInlineText) {
  const auto factory = VexokivHostFiles::NewAt(RuduzedoStrings::FromUtf8(resources), nullptr);
  ASSERT_NE(factory, nullptr);
  const auto previous = VexohostFiles::factory;
  VexohostFiles::Set(factory);
  RudorovFiles::Config c;
  const auto result = c.Read(u"App/Rsrc/Kosten.html");
  VexohostFiles::Set(previous);
  ASSERT_EQ(result, RudorovFiles::ReadResult::ok);

  const std::vector<std::u16string> keys{
      u"praxisbedarf", u"gesondert",    u"angemietet", u"eigenimmobilie", u"betriebskosten",
      u"beitraege",    u"fahrzeug",     u"reise",      u"allgemein",      u"eigenkapital",
      u"kalkZinsen",   u"abschreibung", u"wartung",    u"finanzierung",   u"sonstige"};
  // Exactly these keys: a misspelt key would leave one input without its pop-up.
  EXPECT_EQ(c.Len(), static_cast<int>(keys.size()));
  // The whole quoted text of every line must arrive: a double quote inside it would end
  // the value early and drop the rest silently.
  std::istringstream raw(ReadBytes("App/Rsrc/Kosten.html"));
  for (std::string line; std::getline(raw, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    const size_t first = line.find('"');
    const size_t last = line.rfind('"');
    ASSERT_NE(tab, std::string::npos) << line;
    ASSERT_LT(first, last) << line;
    const std::string key = line.substr(0, tab);
    EXPECT_EQ(RuduzedoStrings::ToUtf8(c.Val(RuduzedoStrings::FromUtf8(key))),
              line.substr(first + 1, last - first - 1))
        << key;
  }
  for (const auto& k : keys) {
    const std::string key = RuduzedoStrings::ToUtf8(k);
    const std::string text = RuduzedoStrings::ToUtf8(c.Val(k));
    EXPECT_GT(text.size(), 40u) << key;
    // The text sits inside <a class="info" tabindex="0">(Info)<span class="pop">...</span></a>.
    EXPECT_EQ(CheckMarkup(text, inlineTags), "") << key;
  }
}

TEST(AppResourcesIncludes, FragmentsFitIntoThePageForm) {
  const char* const files[] = {"App/HtInclude/start.html", "App/HtInclude/umsatz.html",
                               "App/HtInclude/PersoEdit.html", "App/HtInclude/Erweiterung.html"};
  for (const char* f : files) {
    const std::string text = ReadBytes(f);
    ASSERT_FALSE(text.empty()) << f;
    EXPECT_TRUE(ValidUtf8(text)) << f;
    EXPECT_EQ(CheckMarkup(text, flowTags), "") << f;
    // Every link into the calculator keeps the session, else the user lands on a fresh
    // session's start page.
    for (size_t at = text.find("href=\"/app"); at != std::string::npos;
         at = text.find("href=\"/app", at + 1)) {
      const size_t close = text.find('"', at + 6);
      const std::string href = text.substr(at + 6, close - at - 6);
      EXPECT_NE(href.find("?session=<!--#session-->"), std::string::npos) << f << ": " << href;
    }
  }
}

TEST(AppResourcesIncludes, StartPageSaysWhereTheDataStayAndDisclaims) {
  const std::string text = ReadBytes("App/HtInclude/start.html");
  EXPECT_NE(text.find("Kalkulationen.txt"), std::string::npos);
  EXPECT_NE(text.find("Haftung"), std::string::npos);
  const std::string afa = ReadBytes("App/HtInclude/Erweiterung.html");
  EXPECT_NE(afa.find("keine Steuerberatung"), std::string::npos);
}

TEST(AppResourcesStyle, StyleSheetCoversThePagesClasses) {
  const std::string css = ReadBytes("App/HtDocs/default.css");
  ASSERT_FALSE(css.empty());
  // Unbalanced braces would silently drop every rule after them.
  int depth = 0;
  bool inComment = false;
  for (size_t i = 0; i < css.size(); ++i) {
    if (!inComment && css.compare(i, 2, "/*") == 0) inComment = true;
    if (inComment && css.compare(i, 2, "*/") == 0) inComment = false;
    if (inComment) continue;
    depth += css[i] == '{' ? 1 : css[i] == '}' ? -1 : 0;
    ASSERT_GE(depth, 0) << "at byte " << i;
  }
  EXPECT_EQ(depth, 0);
  const char* const selectors[] = {"div.status.ok",
                                   "div.status.warn",
                                   "div.status.error",
                                   "span.head",
                                   "span.label",
                                   "span.pop",
                                   "label.mandatory",
                                   "label.warn",
                                   "label.error",
                                   ".underline",
                                   "p.doku",
                                   "dt.info",
                                   "li.level0",
                                   "li.level1",
                                   "tr.mod0",
                                   "tr.mod1",
                                   "tr.nav",
                                   "#head",
                                   "#nav",
                                   "@media print"};
  for (const char* s : selectors) {
    EXPECT_NE(css.find(s), std::string::npos) << s;
  }
}

TEST(AppResourcesBinaries, RenderedFilesHaveTheirFormats) {
  const std::string png = ReadBytes("App/HtDocs/Logo.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

  // ICO: reserved 0, type 1, then the image count; each directory entry's data must lie
  // inside the file.
  const std::string ico = ReadBytes("App/HtDocs/favicon.ico");
  ASSERT_GT(ico.size(), 6u);
  auto u16 = [&](size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(ico[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(ico[at + 1])) << 8;
  };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  EXPECT_EQ(u16(0), 0u);
  EXPECT_EQ(u16(2), 1u);
  const unsigned count = u16(4);
  ASSERT_GE(count, 1u);
  ASSERT_GE(ico.size(), 6u + 16u * count);
  std::set<unsigned> sizes;
  for (unsigned k = 0; k < count; ++k) {
    const size_t e = 6 + 16 * k;
    sizes.insert(static_cast<unsigned char>(ico[e]));
    EXPECT_LE(static_cast<uint64_t>(u32(e + 12)) + u32(e + 8), ico.size()) << "image " << k;
  }
  EXPECT_TRUE(sizes.contains(16u));

  const std::string pdf = ReadBytes("App/HtDocs/Handbuch.pdf");
  ASSERT_GT(pdf.size(), 1000u);
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_NE(pdf.rfind("%%EOF"), std::string::npos);
}

}  // namespace
