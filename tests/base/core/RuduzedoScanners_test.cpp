/*
 * Tests the pattern-driven scanner. A Scanner reads characters from a connected reader (string,
 * file or text) and offers the candidate text, position by position, to the registered patterns,
 * whose Match answers matchMore, matchComplete or matchNo. It reports the winning pattern in match
 * and its text in val. Scan drops matches of patterns marked skip, while ScanPattern reports them;
 * when no pattern completes, a single character comes back with match empty. Priority and slot
 * order decide between patterns, and the reader is left just behind the token so the next scan
 * continues there.
 */
#include "base/core/RuduzedoScanners.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/core/RuduzedoLog.h"
#include "base/core/Trap.h"
#include "tests/support/TrapCode.h"

namespace {

using RuduzedoScanners::matchComplete;
using RuduzedoScanners::matchMore;
using RuduzedoScanners::matchNo;
using RuduzedoScanners::PatternPtr;
using RuduzedoScanners::Scanner;

// Fixtures: the shape of the header-value grammar (line end, skipped white space,
// tokens), enough to tokenise a header line.
bool IsTokenChar(char16_t c) {
  // Printable ASCII minus the listed separators; the range test already excludes space and control
  // characters.
  return c > 32 && c < 127 &&
         std::u16string_view(u"()<>@,;:\\\"/[]?={}").find(c) == std::u16string_view::npos;
}

struct Crlf : RuduzedoScanners::Pattern {
  // Crlf reports completion only when asked at position 2. As the expectations below show, at the
  // end of the input that never happens, so \r and \n come back as single characters there.
  Crlf() { priority = -1; }
  int Match(std::u16string_view s, int pos) override {
    if (pos == 2) return matchComplete;
    // Position 0 must hold a carriage return and position 1 a line feed.
    return s[pos] == (pos == 0 ? u'\r' : u'\n') ? matchMore : matchNo;
  }
};

struct Blanks : RuduzedoScanners::Pattern {
  // Marked skip, so Scan discards blank runs while ScanPattern reports them under the name LWS.
  Blanks() { skip = true; }
  int Match(std::u16string_view s, int pos) override {
    if (s[pos] == u' ' || s[pos] == u'\t') return matchMore;
    // A run completes only at the first non-blank character, so completion needs a character after
    // the blanks; a run of zero blanks is no match.
    return pos == 0 ? matchNo : matchComplete;
  }
};

struct Token : RuduzedoScanners::Pattern {
  int Match(std::u16string_view s, int pos) override {
    if (IsTokenChar(s[pos])) return matchMore;
    return pos == 0 ? matchNo : matchComplete;
  }
};

// Matches one fixed word.
struct Word : RuduzedoScanners::Pattern {
  std::u16string word;
  Word(std::u16string w, int prio) : word(std::move(w)) { priority = prio; }
  int Match(std::u16string_view s, int pos) override {
    // Completion is reported at the position just past the word without looking at the character
    // there, so a word completes only once some character follows it.
    if (pos == static_cast<int>(word.size())) return matchComplete;
    return pos < static_cast<int>(word.size()) && s[pos] == word[pos] ? matchMore : matchNo;
  }
};

std::shared_ptr<RuduzedoScanners::ReString> StringReader(std::u16string_view s) {
  auto rd = std::make_shared<RuduzedoScanners::ReString>();
  rd->Set(s);
  return rd;
}

// Registration order gives the slots: CRLF in 0, LWS in 1 and token in 2.
Scanner HeaderScanner(std::u16string_view line) {
  Scanner sc;
  sc.ConnectTo(StringReader(line));
  sc.PatternAdd(std::make_shared<Crlf>(), u"CRLF");
  sc.PatternAdd(std::make_shared<Blanks>(), u"LWS");
  sc.PatternAdd(std::make_shared<Token>(), u"token");
  return sc;
}

struct Tok {
  std::u16string name;  // empty: no pattern
  std::u16string val;
  bool operator==(const Tok&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Tok& t) {
  auto narrow = [](const std::u16string& s) { return std::string(s.begin(), s.end()); };
  return os << "{" << narrow(t.name) << ", " << narrow(t.val) << "}";
}

// Stops at the first scan that yields neither a pattern nor any text, which marks the end of the
// input; text taken without a pattern is recorded with an empty name.
std::vector<Tok> ScanAll(Scanner& sc, bool skipping) {
  std::vector<Tok> toks;
  for (;;) {
    skipping ? sc.Scan() : sc.ScanPattern();
    if (!sc.match && sc.val.empty()) return toks;
    toks.push_back({sc.match ? sc.match->name.Str() : u"", sc.val});
  }
}

TEST(RuduzedoScanners, ContentTypeHeaderLine) {
  Scanner sc = HeaderScanner(u"Content-Type: x");
  // Without a line end, x is the last character, so Token never sees a character that would
  // complete it, and x comes back as a single unmatched character; the colon matches no pattern at
  // all.
  EXPECT_EQ(ScanAll(sc, true),
            (std::vector<Tok>{{u"token", u"Content-Type"}, {u"", u":"}, {u"", u"x"}}));
  // With its line end the last token completes as a token.
  sc = HeaderScanner(u"Content-Type: x\r\n");
  EXPECT_EQ(
      ScanAll(sc, true),
      (std::vector<Tok>{
          {u"token", u"Content-Type"}, {u"", u":"}, {u"token", u"x"}, {u"", u"\r"}, {u"", u"\n"}}));
}

TEST(RuduzedoScanners, ScanSkipsButScanPatternShowsSkippedTokens) {
  Scanner sc = HeaderScanner(u"  a \t b;");
  // The leading blanks and the " \t " run are skipped by Scan, and ';' is not a token character.
  EXPECT_EQ(ScanAll(sc, true), (std::vector<Tok>{{u"token", u"a"}, {u"token", u"b"}, {u"", u";"}}));
  sc = HeaderScanner(u"  a \t b;");
  EXPECT_EQ(
      ScanAll(sc, false),
      (std::vector<Tok>{
          {u"LWS", u"  "}, {u"token", u"a"}, {u"LWS", u" \t "}, {u"token", u"b"}, {u"", u";"}}));
  // White space at the very end completes no pattern: it comes back as characters.
  sc = HeaderScanner(u"a ");
  EXPECT_EQ(ScanAll(sc, true), (std::vector<Tok>{{u"token", u"a"}, {u"", u" "}}));
}

// Input "abcde"; each row registers fixed-word patterns in slot order.
TEST(RuduzedoScanners, PriorityAndSlotRules) {
  struct Pa {
    std::u16string word;
    int priority;
    bool disabled;
  };
  struct Row {
    const char* what;
    std::vector<Pa> patterns;
    std::u16string match;  // the winning word, empty: none
    std::u16string val;
  };
  // Row 3 as a trace: "ab" in slot 1 completes at position 2 first; "abcd" in slot 0 completes
  // later at position 4 with equal priority, so ab#1 is kept and the reader stands at 2.
  const Row rows[] = {
      {"same character, same priority: lower slot",
       {{u"ab", 0, false}, {u"ab", 0, false}},
       u"ab#0",
       u"ab"},
      {"same character, higher priority in a higher slot",
       {{u"ab", 0, false}, {u"ab", 1, false}},
       u"ab#1",
       u"ab"},
      {"later completion with equal priority keeps the first",
       {{u"abcd", 0, false}, {u"ab", 0, false}},
       u"ab#1",
       u"ab"},
      {"later completion with higher priority replaces",
       {{u"ab", 0, false}, {u"abcd", 1, false}},
       u"abcd#1",
       u"abcd"},
      {"later completion with lower priority does not",
       {{u"ab", 1, false}, {u"abcd", 0, false}},
       u"ab#0",
       u"ab"},
      {"disabled pattern is not asked", {{u"abcd", 5, true}, {u"ab", 0, false}}, u"ab#1", u"ab"},
      {"no pattern: one character", {{u"abx", 0, false}}, u"", u"a"},
      {"a pattern still open at the end of input does not match",
       {{u"abcde", 0, false}},
       u"",
       u"a"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    Scanner sc;
    auto rd = StringReader(u"abcde");
    sc.ConnectTo(rd);
    int slot = 0;
    for (const auto& p : r.patterns) {
      auto pa = std::make_shared<Word>(p.word, p.priority);
      pa->disabled = p.disabled;
      // The name is the word, '#' and the slot number built from u'0' + slot, so it stays one
      // digit while a row has fewer than ten patterns.
      sc.PatternAdd(pa, p.word + u"#" + static_cast<char16_t>(u'0' + slot++));
    }
    sc.ScanPattern();
    EXPECT_EQ(sc.match ? sc.match->name.Str() : u"", r.match);
    EXPECT_EQ(sc.val, r.val);
    // The reader stands behind the token: the next scan starts there.
    EXPECT_EQ(rd->Pos(), static_cast<int>(r.val.size()));
  }
}

TEST(RuduzedoScanners, PatternTable) {
  Scanner sc;
  auto a = std::make_shared<Token>(), b = std::make_shared<Token>(), c = std::make_shared<Token>();
  sc.PatternAdd(a, u"a");
  sc.PatternAdd(b, u"b");
  // The pattern array is indexed by slot in the order of PatternAdd.
  EXPECT_EQ(sc.pattern[0], a);
  EXPECT_EQ(sc.pattern[1], b);
  EXPECT_EQ(b->name, u"b");
  EXPECT_EQ(sc.Pattern(u"b"), b);
  EXPECT_EQ(sc.Pattern(u"c"), nullptr);
  sc.PatternAdd(c, u"a");  // same name: same slot
  EXPECT_EQ(sc.pattern[0], c);
  sc.PatternRemove(u"a");
  EXPECT_EQ(sc.pattern[0], nullptr);
  EXPECT_EQ(sc.Pattern(u"a"), nullptr);
  sc.PatternAdd(a, u"b");  // the slot holding the name wins over an earlier empty one
  EXPECT_EQ(sc.pattern[0], nullptr);
  EXPECT_EQ(sc.pattern[1], a);
  sc.PatternAdd(c, u"c");  // the first empty slot
  EXPECT_EQ(sc.pattern[0], c);

  // After c took slot 0 and a slot 1, these names (each one x longer than the last) fill slots 2
  // up to maxPatterns - 1, so another new name has no slot left.
  for (int i = 2; i < RuduzedoScanners::maxPatterns; ++i) {
    sc.PatternAdd(std::make_shared<Token>(), u"p" + std::u16string(i, u'x'));
  }
  EXPECT_EQ(TrapCode([&] { sc.PatternAdd(std::make_shared<Token>(), u"one too many"); }), 60);
  // A null pattern, an empty name and scanning without a reader are refused with the trap codes
  // shown.
  EXPECT_EQ(TrapCode([&] { sc.PatternAdd(nullptr, u"n"); }), 20);
  EXPECT_EQ(TrapCode([&] { sc.PatternAdd(a, u""); }), 21);
  Scanner unconnected;
  EXPECT_EQ(TrapCode([&] { unconnected.ScanPattern(); }), 20);
}

TEST(RuduzedoScanners, LongTokens) {
  // 300 characters still fit the candidate buffer, and the following space completes the token.
  Scanner sc = HeaderScanner(std::u16string(300, u'k') + u" z");
  sc.Scan();
  EXPECT_EQ(sc.val, std::u16string(300, u'k'));
  // A token that outgrows the candidate buffer cannot complete: one character is taken,
  // so huge input costs bounded work per scan.
  std::u16string huge(RuduzedoScanners::maxCandidate + 100, u'k');
  sc = HeaderScanner(huge + u" ");
  sc.Scan();
  EXPECT_EQ(sc.match, nullptr);
  EXPECT_EQ(sc.val, u"k");
  // The reader stands right behind the one character taken.
  EXPECT_EQ(sc.rd->Pos(), 1);
}

TEST(RuduzedoScanners, Readers) {
  auto rs = StringReader(u"ab");
  // Each Read advances and stores the character in ch; after two reads ch is 'b', and a third read
  // past the end gives ch 0 and end true.
  rs->Read();
  rs->Read();
  EXPECT_EQ(rs->ch, u'b');
  EXPECT_FALSE(rs->end);
  rs->Read();
  EXPECT_EQ(rs->ch, 0);
  EXPECT_TRUE(rs->end);
  rs->PosSet(2);  // the end is a valid position
  EXPECT_EQ(TrapCode([&] { rs->PosSet(3); }), 20);

  // Over a file, positions are bytes and the limit ends the input.
  auto f = RuduzedoFiles::MemFileNew();
  auto text = RuduzedoTexts::MemTextNew();
  text->WrNew()->WriteStr(u"äb c");
  text->FileWrite(f->WrNew(), 0, text->Len(), nullptr);
  auto rf = std::make_shared<RuduzedoScanners::ReFile>();
  rf->rd = f->RdNew();
  Scanner sc;
  sc.ConnectTo(rf);
  sc.PatternAdd(std::make_shared<RuduzedoScanners::PaWord>(), u"word");
  sc.Scan();
  EXPECT_EQ(sc.val, u"äb");
  // Position 3 after the two characters "äb" shows that ä occupies two bytes in the file.
  EXPECT_EQ(rf->Pos(), 3);
  // A limit of 4 admits exactly one more byte, the space, which PaWord does not match; the scan
  // after that meets the limit as the end of input and yields an empty val.
  rf->rdMaxPos = 4;
  sc.Scan();
  EXPECT_EQ(sc.val, u" ");
  sc.Scan();
  EXPECT_TRUE(sc.val.empty());
  EXPECT_TRUE(rf->end);

  auto rt = std::make_shared<RuduzedoScanners::ReText>();
  rt->rd = text->RdNew();
  // Positions of a text reader count characters: index 3 of "äb c" is 'c'.
  rt->PosSet(3);
  rt->Read();
  EXPECT_EQ(rt->ch, u'c');
  rt->Read();
  EXPECT_TRUE(rt->end);
  EXPECT_EQ(rt->ch, 0);
}

TEST(RuduzedoScanners, GenericPatterns) {
  struct Row {
    PatternPtr pa;
    std::u16string in;
    std::u16string val;  // empty: no match
  };
  // The integer pattern needs a digit after its sign, the word pattern cannot start with a digit,
  // and PaAny takes exactly one character.
  const Row rows[] = {
      {std::make_shared<RuduzedoScanners::PaInteger>(), u"-12x", u"-12"},
      {std::make_shared<RuduzedoScanners::PaInteger>(), u"+x", u""},
      {std::make_shared<RuduzedoScanners::PaInteger>(), u"007 ", u"007"},
      {std::make_shared<RuduzedoScanners::PaWord>(), u"Straße_2 x", u"Straße_2"},
      {std::make_shared<RuduzedoScanners::PaWord>(), u"2a", u""},
      {std::make_shared<RuduzedoScanners::PaAny>(), u"\u20AC!", u"\u20AC"},
  };
  for (const auto& r : rows) {
    Scanner sc;
    sc.ConnectTo(StringReader(r.in));
    sc.PatternAdd(r.pa, u"p");
    sc.ScanPattern();
    // match is tested first, so a single character taken without a pattern counts as no match.
    EXPECT_EQ(sc.match ? sc.val : u"", r.val);
  }
}

// Above the ordinary levels the scanner traces its matches (not single characters).
TEST(RuduzedoScanners, TraceOfMatchesAboveLevelTen) {
  RuduzedoLog::Init();
  auto& log = *RuduzedoLog::log;
  // The two scans over "ab:" give the token ab and then the unmatched ':'; only the matched token
  // may be traced, and only when the level exceeds 10.
  for (int level : {RuduzedoLog::debug, 11}) {
    log.Clear();
    log.level = level;
    Scanner sc = HeaderScanner(u"ab:");
    sc.ScanPattern();
    sc.ScanPattern();
    int traced = 0;
    for (const auto& m : log.msg()) {
      // Unwritten slots of the log ring are empty strings and are skipped.
      if (m.empty()) continue;
      ++traced;
      EXPECT_EQ(m, u"Debug RuduzedoScanners.Scanner.ScanPattern: token ab");
    }
    EXPECT_EQ(traced, level > 10 ? 1 : 0) << level;
  }
  // Tracing is switched off again so later tests run without log output.
  log.level = RuduzedoLog::none;
}

}  // namespace
