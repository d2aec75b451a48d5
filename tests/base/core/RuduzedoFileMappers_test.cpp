/*
 * Tests the ChAscii, ChLatin1 and ChUtf8 charsets, which write char16_t units as bytes through a
 * RuduzedoFiles writer and read them back through a reader. Encode and FileOf go through a memory
 * file, so the tests compare exact bytes and the reader position after each character. Reading bad
 * input must yield a substitute character rather than trap, and the tables show how many bytes
 * each damaged sequence uses up.
 */
#include "base/core/RuduzedoFileMappers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/core/RuduzedoStrings.h"

namespace {

using RuduzedoFileMappers::CharsetPtr;
using RuduzedoFiles::Byte;

// Pairs a charset with a name used in failure messages.
struct Named {
  const char* name;
  CharsetPtr cs;
};

const Named ascii{"ASCII", std::make_shared<RuduzedoFileMappers::ChAscii>()};
const Named latin1{"Latin-1", std::make_shared<RuduzedoFileMappers::ChLatin1>()};
const Named utf8{"UTF-8", std::make_shared<RuduzedoFileMappers::ChUtf8>()};

// Writes each unit with the charset's Write, then reads the whole file back byte by byte up to
// Len.
std::vector<Byte> Encode(const CharsetPtr& cs, std::u16string_view s) {
  auto f = RuduzedoFiles::MemFileNew();
  auto wr = f->WrNew();
  for (char16_t ch : s) cs->Write(*wr, ch);
  std::vector<Byte> bytes;
  auto rd = f->RdNew();
  for (int i = 0; i < f->Len(); ++i) bytes.push_back(rd->Read());
  return bytes;
}

// Puts raw bytes into a memory file so that the charset's Read can be tested on exact, possibly
// damaged, input.
std::shared_ptr<RuduzedoFiles::MemFile> FileOf(const std::vector<Byte>& bytes) {
  auto f = RuduzedoFiles::MemFileNew();
  auto wr = f->WrNew();
  for (Byte b : bytes) wr->Write(b);
  return f;
}

TEST(RuduzedoFileMappers, UmlautThroughTheThreeCharsets) {
  struct Row {
    Named cs;
    std::vector<Byte> bytes;
  };
  // ä is byte 228 in Latin-1 and the two bytes 195 164 in UTF-8; ASCII has no byte for it and
  // writes nothing.
  const Row rows[] = {{latin1, {228}}, {utf8, {195, 164}}, {ascii, {}}};
  for (const auto& r : rows) EXPECT_EQ(Encode(r.cs.cs, u"ä"), r.bytes) << r.cs.name;
}

TEST(RuduzedoFileMappers, WritingDropsWhatTheCharsetCannotHold) {
  struct Row {
    Named cs;
    std::u16string in;
    std::vector<Byte> bytes;
  };
  // ASCII keeps 0x7F but drops 0x80; Latin-1 keeps 0xFF but drops 0x100 and the euro sign; the
  // UTF-8 row sits on each length boundary (0x7F/0x80, 0x7FF/0x800, 0xFFFF) between one, two and
  // three bytes.
  const Row rows[] = {
      {ascii, u"a\u007F\u0080b", {'a', 0x7F, 'b'}},
      {latin1, u"a\u00FF\u0100\u20ACb", {'a', 0xFF, 'b'}},
      {utf8,
       u"\u007F\u0080\u07FF\u0800\u20AC\uFFFF",
       {0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xE2, 0x82, 0xAC, 0xEF, 0xBF, 0xBF}},
  };
  for (const auto& r : rows) EXPECT_EQ(Encode(r.cs.cs, r.in), r.bytes) << r.cs.name;
}

// Each row reads the bytes to the end; `ends` are the reader positions after each
// character, so the rows show how many bytes a damaged sequence takes.
TEST(RuduzedoFileMappers, ReadingNeverTrapsOnBadBytes) {
  const char16_t bad = RuduzedoStrings::replacementChar;
  struct Row {
    const char* what;
    Named cs;
    std::vector<Byte> bytes;
    std::u16string chars;
    std::vector<int> ends;
  };
  // An ASCII high byte reads as 0 and uses one byte; a UTF-8 lone continuation or a lead without
  // continuation yields the replacement character and swallows the next byte as well, so 'A' never
  // appears; a valid four-byte sequence yields a surrogate pair whose second unit comes without
  // reading, hence two ends of 4.
  const Row rows[] = {
      {"ascii high byte", ascii, {'A', 0xE4, 'B'}, {u'A', 0, u'B'}, {1, 2, 3}},
      {"latin-1 umlaut", latin1, {0xE4, 0x80}, u"ä\u0080", {1, 2}},
      {"utf-8 two and three bytes", utf8, {195, 164, 0xE2, 0x82, 0xAC}, u"ä€", {2, 5}},
      {"utf-8 lone continuation takes one more", utf8, {0x80, 'A', 'B'}, {bad, u'B'}, {2, 3}},
      {"utf-8 lead without continuation", utf8, {0xC3, 'A', 'B'}, {bad, u'B'}, {2, 3}},
      {"utf-8 four-byte lead takes three more",
       utf8,
       {0xF0, 0x9F, 0x98, 'x', 'y'},
       {bad, u'y'},
       {4, 5}},
      {"utf-8 four bytes are a surrogate pair",
       utf8,
       {0xF0, 0x9F, 0x98, 0x80, 'x'},
       u"\U0001F600x",
       {4, 4, 5}},
      {"utf-8 cut short by the end", utf8, {'x', 0xE2, 0x82}, {u'x', bad}, {1, 3}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    auto rd = FileOf(r.bytes)->RdNew();
    for (std::size_t i = 0; i < r.chars.size(); ++i) {
      EXPECT_EQ(r.cs.cs->Read(*rd), r.chars[i]) << i;
      EXPECT_EQ(rd->Pos(), r.ends[i]) << i;
    }
    // After the last character one more Read returns 0 and sets eof.
    EXPECT_EQ(r.cs.cs->Read(*rd), 0);
    EXPECT_TRUE(rd->eof);
  }
}

TEST(RuduzedoFileMappers, Utf8RoundTripOfEveryLength) {
  const std::u16string s = u"A\u00E4\u07FF\u0800\u20AC\uFFFF\u0001";
  auto rd = FileOf(Encode(utf8.cs, s))->RdNew();
  std::u16string back;
  for (std::size_t i = 0; i < s.size(); ++i) back.push_back(utf8.cs->Read(*rd));
  EXPECT_EQ(back, s);
  // Reading exactly the characters written stops on the last byte, so eof is still false.
  EXPECT_FALSE(rd->eof);
}

TEST(RuduzedoFileMappers, Utf8WriteStrOfALongTextGivesTheBytesOfEachCharacter) {
  // Longer than the encoder's piece, with two-byte, three-byte and surrogate units on
  // and around the piece boundaries.
  std::u16string s;
  for (int i = 0; i < 1500; ++i) {
    s.push_back(i % 97 == 0 ? u'\u00FC'
                            : (i % 211 == 0 ? u'\u20AC' : static_cast<char16_t>(u'a' + i % 26)));
  }
  // A surrogate pair is placed on units 511 and 512 and a two-byte character on unit 1023, next to
  // the boundaries the existing comment mentions.
  s[511] = 0xD83D;
  s[512] = 0xDE00;
  s[1023] = u'\u07FF';
  auto f = RuduzedoFiles::MemFileNew();
  auto wr = f->WrNew();
  utf8.cs->WriteStr(*wr, s);
  auto rd = f->RdNew();
  std::vector<Byte> bytes;
  for (int i = 0; i < f->Len(); ++i) bytes.push_back(rd->Read());
  // The pair across the boundary is one 4-byte character.
  std::vector<Byte> expected = Encode(utf8.cs, std::u16string_view(s).substr(0, 511));
  // Encode writes unit by unit, so the bytes of the pair are added explicitly; they match the
  // four-byte sequence read back in the test above.
  expected.insert(expected.end(), {0xF0, 0x9F, 0x98, 0x80});
  const std::vector<Byte> rest = Encode(utf8.cs, std::u16string_view(s).substr(513));
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(bytes, expected);
}

}  // namespace
