/*
 * Checks the escaping, attribute, class-word and page-element writers against exact UTF-8 text.
 * Most tests either call a function that returns a string or write through the formatter of a
 * fresh Page, then compare `Page::Str()` with a literal. The frame tests fill head and body fields
 * of a `DocBegin` and put Probe elements in child, prefix and suffix slots; each Probe writes a
 * bracketed marker built from the name its parent passes down, which shows where and in what order
 * it was reached. `TrapCode` runs a lambda and returns the trap code it raises, so rejected modes
 * and overfull fields can be checked. The last test feeds a whole page to xmllint and is skipped
 * when xmllint or the DTD is missing.
 */
#include "base/web/RuduzedoWebElements.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "base/core/RuduzedoSets.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/RuduzedoTexts.h"
#include "base/core/Trap.h"
#include "tests/support/Page.h"
#include "tests/support/Probe.h"
#include "tests/support/TrapCode.h"
#include "tests/support/U8.h"
#include "tests/support/XmlLint.h"

using namespace RuduzedoWebElements;

namespace {

// ---- Escaping ----

struct EscapeRow {
  // Read up to its first null character, so a plain literal pointer is enough.
  const char16_t* in;
  // One of crlfNone, crlfSpace, crlfLn or crlfBr; the Traps test shows that other values raise
  // trap 20.
  int mode;
  const char* expected;
};

// Each row is run through both CData and WriteCData, so the string path and the formatter path
// must agree. The rows show what passes: a decimal reference of up to five digits and a
// lowercase-x hex reference of four digits are kept, while six decimal digits, five hex digits, an
// uppercase X, an empty number or a missing semicolon get the ampersand escaped.
const EscapeRow escapeRows[] = {
    {u"a<& \"word\"", crlfSpace, "a&lt;&amp; &quot;word&quot;"},
    {u"x > y", crlfNone, "x &gt; y"},
    // References pass through; look-alikes get their ampersand escaped.
    {u"&amp;", crlfSpace, "&amp;"},
    {u"&#8364;", crlfSpace, "&#8364;"},
    {u"&#12345;", crlfSpace, "&#12345;"},
    {u"&#x20AC;&#x20ac;", crlfSpace, "&#x20AC;&#x20ac;"},
    {u"&nbsp;", crlfSpace, "&nbsp;"},
    {u"&thetasym;&sup2;", crlfSpace, "&thetasym;&sup2;"},
    // Names the page's DTD does not declare and characters XML forbids would make the
    // page malformed, so user text like these is shown as typed.
    {u"&abcdefgh9;", crlfSpace, "&amp;abcdefgh9;"},
    {u"&foo;", crlfSpace, "&amp;foo;"},
    {u"&#0;&#xFFFF;&#x;", crlfSpace, "&amp;#0;&amp;#xFFFF;&amp;#x;"},
    {u"x&lt;y&gt;z", crlfSpace, "x&lt;y&gt;z"},
    {u"&#123456;", crlfSpace, "&amp;#123456;"},
    {u"&#x20ACD;", crlfSpace, "&amp;#x20ACD;"},
    {u"&#X20;", crlfSpace, "&amp;#X20;"},
    {u"&abcdefghij;", crlfSpace, "&amp;abcdefghij;"},
    {u"&a;", crlfSpace, "&amp;a;"},
    {u"&#;", crlfSpace, "&amp;#;"},
    {u"&1a;", crlfSpace, "&amp;1a;"},
    {u"&amp", crlfSpace, "&amp;amp"},
    {u"a & b", crlfSpace, "a &amp; b"},
    {u"&", crlfSpace, "&amp;"},
    // Line breaks by mode; lone CR, lone LF and TAB are dropped in every mode.
    {u"a\r\nb", crlfNone, "ab"},
    {u"a\r\nb", crlfSpace, "a b"},
    {u"a\r\nb", crlfLn, "a\r\nb"},
    {u"a\r\nb", crlfBr, "a<br />b"},
    {u"a\nb\rc\td\x01"
     u"e",
     crlfNone, "abcde"},
    {u"a\nb\rc\td", crlfSpace, "abcd"},
    {u"a\nb\rc\td", crlfLn, "abcd"},
    {u"a\nb\rc\td", crlfBr, "abcd"},
    {u"\r\r\n\n", crlfBr, "<br />"},
    {u"x\r", crlfSpace, "x"},
    // Other characters are copied; the input ends at its first 0X.
    {u"Zähne €", crlfSpace, "Zähne €"},
    {u"", crlfSpace, ""},
};

// A fresh Page per row keeps each WriteCData output apart from the previous rows.
TEST(RuduzedoWebElementsEscape, TableIntoStringAndFormatter) {
  for (const EscapeRow& r : escapeRows) {
    SCOPED_TRACE(U8(r.in));
    EXPECT_EQ(U8(CData(r.in, r.mode)), r.expected);
    Page page;
    WriteCData(page.p.f, r.in, r.mode);
    EXPECT_EQ(page.Str(), r.expected);
  }
}

// The null is inside the string's length, yet everything after it, here "<c", is left out of the
// result.
TEST(RuduzedoWebElementsEscape, InputEndsAtNull) {
  std::u16string s(u"a<b");
  s += u'\0';
  s += u"<c";
  EXPECT_EQ(U8(CData(s, crlfSpace)), "a&lt;b");
}

// With the default break, a copied CR LF and the formatter's break look the same; setting LF tells
// them apart, since "a\r\nb" becomes "a\nb".
TEST(RuduzedoWebElementsEscape, LineModeUsesFormatterLineBreak) {
  Page page;
  page.p.f.linebreak = u"\n";
  WriteCData(page.p.f, u"a\r\nb", crlfLn);
  EXPECT_EQ(page.Str(), "a\nb");
}

TEST(RuduzedoWebElementsEscape, Traps) {
  // Modes 4, -1 and 7 lie outside the four named modes and all trap with 20 on both entry points.
  EXPECT_EQ(TrapCode([] { CData(u"x", 4); }), 20);
  EXPECT_EQ(TrapCode([] { CData(u"x", -1); }), 20);
  Page page;
  EXPECT_EQ(TrapCode([&] { WriteCData(page.p.f, u"x", 7); }), 20);
  // A field too small for the escaped text traps; one that fits takes it.
  Ruduzedo::Chars<8> small;
  // "<<" escapes to "&lt;&lt;", which is eight characters and traps in `Chars<8>`; the four
  // characters of "&lt;" fit.
  EXPECT_EQ(TrapCode([&] { CData(u"<<", small, crlfNone); }), Ruduzedo::trapStringTooLong);
  CData(u"<", small, crlfNone);
  EXPECT_EQ(U8(small.Str()), "&lt;");
}

// UnCData undoes only the quote, ampersand, lt and gt replacements; numeric and other named
// references stay as they are.
TEST(RuduzedoWebElementsEscape, UnCData) {
  struct Row {
    const char16_t* in;
    const char* expected;
  };
  const Row rows[] = {
      {u"&quot;&amp;&lt;&gt;", "\"&<>"},
      {u"&#8364;&nbsp;&#x20AC;", "&#8364;&nbsp;&#x20AC;"},
      {u"&amp;lt;", "&lt;"},  // not read again after a replacement
      {u"a&gt", "a&gt"},      // the entity does not fit in the string
      {u"&am", "&am"},
      {u"&", "&"},
      {u"x", "x"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(U8(r.in));
    EXPECT_EQ(U8(UnCData(r.in)), r.expected);
  }
  const std::u16string plain = u"a <b> & \"c\"";
  // The sample has no CR or LF, so crlfNone loses nothing and unescaping gives back the exact
  // input.
  EXPECT_EQ(UnCData(CData(plain, crlfNone)), plain);
  Ruduzedo::Chars<4> small;
  // Four characters with no replacement at all already trap in `Chars<4>`.
  EXPECT_EQ(TrapCode([&] { UnCData(u"abcd", small); }), Ruduzedo::trapStringTooLong);
}

// ---- Attributes ----

TEST(RuduzedoWebElementsAttr, Writers) {
  // voidStr is never set and stays void; someStr holds a quote so the attribute escaping shows.
  RuduzedoTypes::DynStr voidStr, someStr;
  someStr.Set(u"a\"b");
  struct Row {
    std::function<void(RuduzedoTexts::Formatter&)> write;
    const char* expected;
  };
  // An empty name, or an empty, false, null-character, void or null value, writes nothing at all,
  // not even the leading space. Text values are escaped as in crlfSpace mode: CR LF becomes a
  // space and TAB is dropped.
  const Row rows[] = {
      {[](auto& f) { WriteAttr(f, u"title", u"a<b> & \"c\""); },
       " title=\"a&lt;b&gt; &amp; &quot;c&quot;\""},
      {[](auto& f) { WriteAttr(f, u"title", u"l1\r\nl2\tx"); }, " title=\"l1 l2x\""},
      {[](auto& f) { WriteAttr(f, u"title", u""); }, ""},
      {[](auto& f) { WriteAttr(f, u"", u"x"); }, ""},
      {[](auto& f) { WriteAttrB(f, u"checked", true); }, " checked=\"checked\""},
      {[](auto& f) { WriteAttrB(f, u"checked", false); }, ""},
      {[](auto& f) { WriteAttrB(f, u"", true); }, ""},
      {[](auto& f) { WriteAttrC(f, u"accesskey", u'<'); }, " accesskey=\"&lt;\""},
      {[](auto& f) { WriteAttrC(f, u"accesskey", u'k'); }, " accesskey=\"k\""},
      {[](auto& f) { WriteAttrC(f, u"accesskey", u'\0'); }, ""},
      {[](auto& f) { WriteAttrI(f, u"size", 0); }, " size=\"0\""},
      {[](auto& f) { WriteAttrI(f, u"size", -3); }, " size=\"-3\""},
      {[](auto& f) { WriteAttrI(f, u"", 5); }, ""},
      {[&](auto& f) { WriteAttrP(f, u"id", voidStr); }, ""},
      {[&](auto& f) { WriteAttrP(f, u"id", someStr); }, " id=\"a&quot;b\""},
      {[](auto& f) { WriteAttrP(f, u"id", RuduzedoTypes::StrPtr{}); }, ""},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    // A fresh Page per row, so the compared text is exactly what that row wrote.
    Page page;
    rows[i].write(page.p.f);
    EXPECT_EQ(page.Str(), rows[i].expected);
  }
}

// ---- Class ----

TEST(RuduzedoWebElementsClass, WordOperations) {
  Class c;
  // Class keeps its words in val, separated by single spaces, in the order they were first added.
  c.Set(u"input");
  c.Add(u"  warn error ");
  EXPECT_EQ(U8(c.val.Str()), "input warn error");
  // "error" and "input" are already present, so only "new" is appended at the end.
  c.Add(u"error input new");
  EXPECT_EQ(U8(c.val.Str()), "input warn error new");
  // True only when every word is present; order and extra spaces in the argument do not matter.
  EXPECT_TRUE(c.Contains(u" error  warn "));
  EXPECT_FALSE(c.Contains(u"warn missing"));
  // The trimmed word must match a whole word: "war" is only a prefix of "warn", and an empty
  // argument gives false.
  EXPECT_TRUE(c.In(u" warn "));
  EXPECT_FALSE(c.In(u"war"));
  EXPECT_FALSE(c.In(u""));
  c.Remove(u" warn error new ");
  EXPECT_EQ(U8(c.val.Str()), "input");
  c.Remove(u"input");
  EXPECT_EQ(U8(c.val.Str()), "");
  // Set trims the text and collapses runs of spaces, so "  a   b " is stored as "a b".
  c.Set(u"  a   b ");
  EXPECT_EQ(U8(c.val.Str()), "a b");
}

// Texts up to the inline capacity and longer ones, in turn, and each set from the text
// it holds; one beyond the capacity of the field traps.
TEST(RuduzedoWebElementsClass, WordsShortAndLong) {
  ClassWords w;
  EXPECT_TRUE(w.Empty());
  // The lengths cross the inline capacity in both directions and include 0 and 255. Each pass also
  // sets w from a view of its own text, so Set must read the old characters correctly while it
  // replaces them.
  for (std::size_t len : {5, 31, 32, 3, 255, 0, 40, 31}) {
    std::u16string text;
    for (std::size_t i = 0; i < len; ++i) text.push_back(static_cast<char16_t>(u'a' + i % 26));
    w.Set(text);
    EXPECT_EQ(w.Len(), len);
    EXPECT_TRUE(w == text) << len;
    const std::size_t cut = len > 0 ? 1 : 0;
    w.Set(w.Str().substr(cut));
    EXPECT_EQ(U8(w.Str()), U8(std::u16string_view(text).substr(cut))) << len;
    // The copy must keep its own text: after w is cleared, the copy still has len - cut
    // characters.
    ClassWords copy = w;
    w.Clear();
    EXPECT_TRUE(w.Empty());
    EXPECT_EQ(copy.Len(), len - cut);
  }
  // 255 characters fit, as the loop shows; 256 trap.
  EXPECT_EQ(TrapCode([&] { w.Set(std::u16string(256, u'x')); }), Ruduzedo::trapStringTooLong);
  Class c;
  // Thirty characters; adding " zeta" grows val to 35, past 32, and the removal brings it back to
  // 24.
  c.Set(u"alpha beta gamma delta epsilon");  // 30
  c.Add(u"zeta");
  EXPECT_EQ(U8(c.val.Str()), "alpha beta gamma delta epsilon zeta");
  c.Remove(u"alpha zeta");
  EXPECT_EQ(U8(c.val.Str()), "beta gamma delta epsilon");
}

// The word operations give what the delimited-string sets give for the same words.
TEST(RuduzedoWebElementsClass, SameAsStringSets) {
  const std::u16string_view values[] = {u"", u"a", u"a b", u"input warn error", u"b a c"};
  // The arguments cover empty and all-space input, duplicates, words already present, absent words
  // and a word that is only a prefix.
  const std::u16string_view args[] = {u"",    u"  ",      u"a",     u" a a ", u"b  c",
                                      u"c d", u"d e d f", u"a b c", u"ab",    u" b "};
  for (std::u16string_view v : values) {
    for (std::u16string_view a : args) {
      SCOPED_TRACE(U8(std::u16string(v) + u" | " + std::u16string(a)));
      // Class methods trim their argument themselves, so the reference set functions are given the
      // trimmed copy.
      std::u16string trimmed(a);
      RuduzedoStrings::StripSpace(trimmed);
      Class c;
      c.Set(v);
      std::u16string added(v);
      RuduzedoSets::StrAdd(added, trimmed, u' ');
      c.Add(a);
      EXPECT_EQ(U8(c.val.Str()), U8(added));
      c.Set(v);
      std::u16string removed(v);
      RuduzedoSets::StrRemove(removed, trimmed, u' ');
      c.Remove(a);
      EXPECT_EQ(U8(c.val.Str()), U8(removed));
      c.Set(v);
      EXPECT_EQ(c.Contains(a), RuduzedoSets::StrContains(v, trimmed, u' '));
      // The explicit empty check matches In's false result for an empty argument without relying
      // on what StrIn returns for an empty word.
      EXPECT_EQ(c.In(a), !trimmed.empty() && RuduzedoSets::StrIn(v, trimmed, u' '));
    }
  }
}

TEST(RuduzedoWebElements, SetEscapedStoresWhatEscapedReturns) {
  RuduzedoTypes::DynStr d;
  // Starting from a longer text checks that SetEscaped replaces the whole old value and does not
  // append to it.
  d.Set(u"an older and longer text than the next");
  for (std::u16string_view in : {u"a <b> & \"c\"\r\nd", u"plain", u""}) {
    for (int mode : {crlfNone, crlfSpace, crlfBr}) {
      SetEscaped(d, in, mode);
      EXPECT_EQ(U8(d.Str()), U8(Escaped(in, mode))) << mode;
      // Empty input leaves the field void rather than holding an empty text.
      EXPECT_EQ(d.IsVoid(), in.empty());
    }
  }
}

TEST(RuduzedoWebElementsClass, Write) {
  Class c;
  Page empty;
  // A Class with no words writes nothing, not an empty class attribute.
  c.Write(empty.p.f);
  EXPECT_EQ(empty.Str(), "");
  c.Set(u"a b");
  Page page;
  c.Write(page.p.f);
  EXPECT_EQ(page.Str(), " class=\"a b\"");
}

// ---- Page frame ----

const char* const frameStart =
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?>\r\n"
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
    "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\r\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n"
    "<head>\r\n";
// Written after the title and any head comments and before any link lines, as the expected frames
// show.
const char* const metaLine =
    "\t<meta http-equiv=\"Content-Type\" content=\"application/xhtml+xml; charset=utf-8\" "
    "/>\r\n";

TEST(RuduzedoWebElementsDocBegin, DefaultFrame) {
  // With nothing set, the title falls back to "No Title", and no comment or link lines appear.
  auto doc = DocBeginNew();
  Page page;
  doc->Write(page.p, u"h");
  EXPECT_EQ(page.Str(), std::string(frameStart) + "\t<title>No Title</title>\r\n" + metaLine +
                            "</head>\r\n<body>\r\n");
  // skipWrite also guards the element against being re-entered during Write, and it is false again
  // once Write returns.
  EXPECT_FALSE(doc->skipWrite);
}

TEST(RuduzedoWebElementsDocBegin, FullHead) {
  auto doc = DocBeginNew();
  // The title is written exactly as set, so text that is already escaped keeps its single "&amp;".
  doc->head.title.Set(u"Kosten &amp; Zeit");
  // The seven fields are written as year-month-day and hour:minute:second.millisecond, with the 10
  // padded to "010".
  doc->head.comment.version = {2024, 5, 6, 7, 8, 9, 10};
  doc->head.comment.now = {0, 5, 6, 7, 8, 9, 10};  // year 0: left out
  doc->head.comment.creator.Set(u"Praxoria");
  doc->head.comment.feedback.Set(u"mail");
  doc->head.link.shortcuticon.Set(u"/docs/icon.ico");
  doc->head.link.css[0].href.Set(u"/docs/a.css");
  doc->head.link.css[0].media.Set(u"screen");
  doc->head.link.css[2].media.Set(u"print");  // no href: left out
  // The href goes through attribute escaping, so its "&" becomes "&amp;".
  doc->head.link.tmpCss[1].href.Set(u"/docs/b.css?x=1&y=2");
  doc->head.link.tmpCss[1].title.Set(u"B");
  // The probe writes "[h-child]" on its own line, just before "</head>".
  doc->head.child = ProbeNew();
  doc->body.class_.Set(u"page");
  // Quotes inside the event handler are escaped as "&quot;".
  doc->body.onload.Set(u"init(\"x\")");
  Page page;
  doc->Write(page.p, u"h");
  EXPECT_EQ(page.Str(),
            std::string(frameStart) +
                "\t<title>Kosten &amp; Zeit</title>\r\n"
                "\t<!-- Version: 2024-05-06 07:08:09.010 -->\r\n"
                "\t<!-- Creator: Praxoria -->\r\n"
                "\t<!-- Feedback: mail -->\r\n" +
                metaLine +
                "\t<link rel=\"shortcut icon\" href=\"/docs/icon.ico\" />\r\n"
                "\t<link rel=\"stylesheet\" type=\"text/css\" href=\"/docs/a.css\" "
                "media=\"screen\" />\r\n"
                "\t<link rel=\"stylesheet\" type=\"text/css\" href=\"/docs/b.css?x=1&amp;y=2\" "
                "title=\"B\" />\r\n"
                "[h-child]\r\n"
                "</head>\r\n"
                "<body class=\"page\" onload=\"init(&quot;x&quot;)\">\r\n");
}

TEST(RuduzedoWebElementsDocBegin, ClearDropsPageFieldsOnly) {
  auto doc = DocBeginNew();
  doc->head.title.Set(u"One page");
  doc->head.link.css[0].href.Set(u"/keep.css");
  for (auto& css : doc->head.link.tmpCss) css.href.Set(u"/tmp.css");
  doc->body.id.Set(u"b");
  // Clear resets the title and the tmpCss slots, but keeps css entries and body attributes.
  doc->Clear();
  Page page;
  doc->Write(page.p, u"h");
  const std::string out = page.Str();
  EXPECT_NE(out.find("<title>No Title</title>"), std::string::npos);
  EXPECT_NE(out.find("href=\"/keep.css\""), std::string::npos);
  EXPECT_EQ(out.find("/tmp.css"), std::string::npos);
  EXPECT_NE(out.find("<body id=\"b\">"), std::string::npos);
}

// doc reaches itself through g, so a second Write starts while the first one is still running.
TEST(RuduzedoWebElementsDocBegin, ReachedAgainThroughHeadChildWritesNothing) {
  auto doc = DocBeginNew();
  auto g = GenericNew();
  g->child = doc;
  doc->head.child = g;
  Page page;
  doc->Write(page.p, u"h");
  doc->head.child = nullptr;  // break the ownership cycle
  const std::string out = page.Str();
  // The first and last position of "<?xml" are the same, so the declaration appears once and the
  // re-entered call wrote nothing.
  EXPECT_EQ(out.find("<?xml"), out.rfind("<?xml"));
  EXPECT_FALSE(doc->skipWrite);
}

TEST(RuduzedoWebElementsDocBegin, GuardReleasedWhenAChildTraps) {
  auto doc = DocBeginNew();
  auto probe = ProbeNew();
  // The trap is raised while the head child is being written, in the middle of doc->Write.
  probe->during = [] { Ruduzedo::Halt(20, "test"); };
  doc->head.child = probe;
  Page page;
  EXPECT_EQ(TrapCode([&] { doc->Write(page.p, u"h"); }), 20);
  // The re-entry guard is released even though Write left through a trap.
  EXPECT_FALSE(doc->skipWrite);
}

TEST(RuduzedoWebElementsDocBegin, EncodingOmittedWhenEmpty) {
  auto doc = DocBeginNew();
  // With the encoding cleared, the declaration leaves out that attribute and keeps the rest.
  doc->xml.encoding.Clear();
  Page page;
  doc->Write(page.p, u"h");
  const std::string first = "<?xml version=\"1.0\" standalone=\"no\" ?>\r\n<!DOCTYPE";
  EXPECT_EQ(page.Str().substr(0, first.size()), first);
}

TEST(RuduzedoWebElementsDocEnd, ClosesBodyAndHtml) {
  Page page;
  DocEndNew()->Write(page.p, u"t");
  EXPECT_EQ(page.Str(), "</body>\r\n</html>\r\n");
}

// ---- Generic, Br ----

TEST(RuduzedoWebElementsGeneric, TagWithChildOnly) {
  // With a tag and a child but no string, the open tag, the child and the close tag each sit on
  // their own line.
  auto g = GenericNew();
  g->tag = u"h2";
  g->child = ProbeNew();
  Page page;
  g->Write(page.p, u"c");
  EXPECT_EQ(page.Str(), "<h2>\r\n[c-c]\r\n</h2>\r\n");
  EXPECT_FALSE(g->skipWrite);
}

TEST(RuduzedoWebElementsGeneric, AttributesStringPrefixSuffix) {
  auto g = GenericNew();
  g->tag = u"p";
  g->class_.Set(u"note");
  g->id.Set(u"n1");
  g->style.Set(u"color:red");
  g->title.Set(u"a<b");
  // attr is written raw after the named attributes, while title is escaped.
  g->attr.Set(u"lang=\"de\"");
  // string goes into the element unescaped and on the same line as its tags, so markup in it
  // survives.
  g->string.Set(u"x &amp; <b>y</b>");
  g->prefix = ProbeNew();
  g->suffix = ProbeNew();
  Page page;
  // The prefix comes before the element and the suffix after it, each on its own line, marked "-p"
  // and "-s".
  g->Write(page.p, u"c-3");
  EXPECT_EQ(page.Str(),
            "[c-3-p]\r\n"
            "<p class=\"note\" id=\"n1\" style=\"color:red\" title=\"a&lt;b\" lang=\"de\">"
            "x &amp; <b>y</b></p>\r\n"
            "[c-3-s]\r\n");
}

TEST(RuduzedoWebElementsGeneric, WithoutContentOnlyPrefixAndSuffix) {
  auto g = GenericNew();
  g->tag = u"div";
  g->prefix = ProbeNew();
  g->suffix = ProbeNew();
  auto skipped = ProbeNew();
  skipped->skipWrite = true;
  // The only child is skipped and there is no string, so the element writes no tag; the prefix and
  // suffix are still written.
  g->child = skipped;
  Page page;
  g->Write(page.p, u"c");
  EXPECT_EQ(page.Str(), "[c-p]\r\n[c-s]\r\n");
}

TEST(RuduzedoWebElementsGeneric, NoTagAndSkip) {
  auto g = GenericNew();
  g->string.Set(u"text");
  Page page;
  g->Write(page.p, u"c");
  // Without a tag, the string is written alone, followed by a line break.
  EXPECT_EQ(page.Str(), "text\r\n");

  g->prefix = ProbeNew();
  g->suffix = ProbeNew();
  // skipWrite suppresses the whole element, including its prefix and suffix.
  g->skipWrite = true;
  Page skipped;
  g->Write(skipped.p, u"c");
  EXPECT_EQ(skipped.Str(), "");
}

TEST(RuduzedoWebElementsBr, WithClass) {
  auto br = BrNew();
  br->class_.Set(u"input");
  Page page;
  br->Write(page.p, u"c");
  // Br always closes itself in the XML form "<br ... />".
  EXPECT_EQ(page.Str(), "<br class=\"input\" />\r\n");
}

// ---- A whole page validates as XHTML 1.1 ----

TEST(RuduzedoWebElementsPage, ValidatesAsXhtml11) {
  std::string log;
  const std::string known =
      std::string(frameStart) + "<title>t</title>\r\n</head>\r\n<body>\r\n</body>\r\n</html>\r\n";
  // A known-good page is checked first, so a missing DTD or broken xmllint leads to a skip and not
  // to a false failure.
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0 || XmlLint(known, log) != 0) {
    GTEST_SKIP() << "xmllint or the XHTML 1.1 DTD is not available";
  }

  auto doc = DocBeginNew();
  // The title is written as set, so user text is escaped here before it is stored.
  doc->head.title.Set(CData(u"Kosten & \"Zeit\"", crlfNone));
  doc->head.comment.version = {2024, 5, 6, 7, 8, 9, 10};
  doc->head.comment.creator.Set(u"Praxoria");
  doc->head.link.css[0].href.Set(u"/docs/a.css");
  doc->head.link.css[0].media.Set(u"screen");
  doc->body.class_.Set(u"page main");

  auto para = GenericNew();
  para->tag = u"p";
  para->id.Set(u"n1");
  // crlfBr turns the line break into "<br />" inside the paragraph, and "&nbsp;" passes through
  // because the DTD declares it.
  para->string.Set(CData(u"User <script> & \"quotes\" &nbsp;\r\nline 2", crlfBr));
  auto br = BrNew();
  br->class_.Set(u"input");
  // The br suffix is written after the paragraph but still inside the div, since the paragraph is
  // the div's child.
  para->suffix = br;
  auto div = GenericNew();
  div->tag = u"div";
  div->class_.Set(u"content");
  div->child = para;

  Page page;
  // Frame start, content and frame end are written in turn to one Page, which together make the
  // whole document.
  doc->Write(page.p, u"h");
  div->Write(page.p, u"c");
  DocEndNew()->Write(page.p, u"t");
  EXPECT_EQ(XmlLint(page.Str(), log), 0) << log << page.Str();
}

}  // namespace
