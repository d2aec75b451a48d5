#include "base/core/RuduzedoTexts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "tests/support/TrapCode.h"

namespace {

using RuduzedoTexts::Formatter;
using RuduzedoTexts::ToString;

std::u16string Letters(int n, int seed) {
  std::u16string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char16_t>(u'a' + (i * 7 + seed) % 26));
  return s;
}

std::shared_ptr<RuduzedoTexts::MemText> TextOf(std::u16string_view s) {
  auto t = RuduzedoTexts::MemTextNew();
  t->WrNew()->WriteStr(s);
  return t;
}

std::vector<RuduzedoFiles::Byte> Bytes(const std::shared_ptr<RuduzedoFiles::MemFile>& f) {
  std::vector<RuduzedoFiles::Byte> b;
  auto rd = f->RdNew();
  for (int i = 0; i < f->Len(); ++i) b.push_back(rd->Read());
  return b;
}

// A sequence of inserts and deletes around and across the 128-character blocks, checked
// against a plain string after every step.
TEST(RuduzedoTexts, MemTextInsertAndDeleteAcrossBlocks) {
  struct Op {
    bool insert;
    int pos;
    int len;  // characters inserted or deleted
  };
  const Op ops[] = {
      {true, 0, 300},     // three blocks, the last one partial
      {true, 128, 5},     // at a block boundary
      {true, 100, 40},    // splits a full block
      {true, 0, 1},       // at the very front
      {true, 346, 130},   // at the end, more than a block
      {false, 120, 200},  // across several blocks
      {false, 0, 1},     {true, 50, 128},
      {false, 0, 10000},  // everything (the length is cut to what is there)
      {true, 0, 3},
  };
  auto text = RuduzedoTexts::MemTextNew();
  std::u16string model;
  int step = 0;
  for (const auto& op : ops) {
    SCOPED_TRACE(step);
    if (op.insert) {
      std::u16string ins = Letters(op.len, step);
      auto wr = text->WrNew();
      wr->PosSet(op.pos);
      wr->WriteStr(ins);
      EXPECT_EQ(wr->Pos(), op.pos + op.len);
      model.insert(op.pos, ins);
    } else {
      text->Delete(op.pos, op.len);
      model.erase(op.pos, op.len);
    }
    ASSERT_EQ(text->Len(), static_cast<int>(model.size()));
    ASSERT_EQ(ToString(text), model);
    for (const auto& d : text->data) ASSERT_GT(d->len, 0) << "emptied blocks are dropped";
    ++step;
  }
}

TEST(RuduzedoTexts, ReadersAndWritersKeepTheirIndexWhileTheTextChanges) {
  auto text = TextOf(Letters(260, 0));
  auto rd = text->RdNew();
  rd->PosSet(255);
  auto wr = text->WrNew();  // at 0: inserts before the reader
  wr->Write(u'X');
  char16_t ch = 0;
  ASSERT_TRUE(rd->Read(ch));
  EXPECT_EQ(ch, Letters(260, 0)[254]);
  // Alternating writes at the end and reads behind them.
  auto tail = text->WrNew();
  tail->PosSet(text->Len());
  rd->PosSet(text->Len());
  for (char16_t c : std::u16string(u"0123456789")) {
    tail->Write(c);
    ASSERT_TRUE(rd->Read(ch));
    EXPECT_EQ(ch, c);
  }
  EXPECT_FALSE(rd->Read(ch));
  EXPECT_EQ(ch, 0);
  EXPECT_EQ(TrapCode([&] { rd->PosSet(text->Len() + 1); }), 20);
  EXPECT_EQ(TrapCode([&] { wr->PosSet(-1); }), 20);
  EXPECT_EQ(TrapCode([&] { text->Delete(text->Len() + 1, 0); }), 20);
}

TEST(RuduzedoTexts, AWriterAtTheEndKeepsItsIndexWhenAnotherInsertsBeforeIt) {
  auto text = RuduzedoTexts::MemTextNew();
  auto tail = text->WrNew();
  tail->WriteStr(u"ab");
  tail->WriteStr(u"cd");  // appended in place
  auto head = text->WrNew();
  head->Write(u'X');
  tail->WriteStr(u"ef");  // still at index 4, now before the last letter
  tail->Write(u'g');
  EXPECT_EQ(RuduzedoTexts::ToString(text), u"Xabcefgd");
  head->WriteStr(u"12");
  EXPECT_EQ(RuduzedoTexts::ToString(text), u"X12abcefgd");
  EXPECT_EQ(tail->Pos(), 7);
}

TEST(RuduzedoTexts, ReadStrStopsAtZeroAndWriteTextCopiesItself) {
  auto text = TextOf(std::u16string(u"ab\0cd", 5));
  auto rd = text->RdNew();
  std::u16string s = u"old";
  rd->ReadStr(s);
  EXPECT_EQ(s, u"ab");
  EXPECT_EQ(rd->Pos(), 3);
  rd->ReadStr(s);
  EXPECT_EQ(s, u"cd");

  auto t = TextOf(u"xy");
  auto wr = t->WrNew();
  wr->PosSet(1);
  wr->WriteText(t);
  EXPECT_EQ(ToString(t), u"xxyy");
}

TEST(RuduzedoTexts, FileWriteAndFileReadThroughCharsets) {
  auto latin1 = std::make_shared<RuduzedoFileMappers::ChLatin1>();
  auto text = TextOf(std::u16string(u"aä€b\0c", 6));
  struct Row {
    int pos, len;
    RuduzedoFileMappers::CharsetPtr cs;
    std::vector<RuduzedoFiles::Byte> bytes;
  };
  const Row rows[] = {
      {0, 100, nullptr, {'a', 0xC3, 0xA4, 0xE2, 0x82, 0xAC, 'b'}},  // UTF-8, ends at 0X
      {0, 100, latin1, {'a', 0xE4, 'b'}},
      {1, 2, nullptr, {0xC3, 0xA4, 0xE2, 0x82, 0xAC}},
      {5, 1, nullptr, {'c'}},
      {6, 5, nullptr, {}},
  };
  for (const auto& r : rows) {
    auto f = RuduzedoFiles::MemFileNew();
    text->FileWrite(f->WrNew(), r.pos, r.len, r.cs);
    EXPECT_EQ(Bytes(f), r.bytes) << r.pos << " " << r.len;
  }
  EXPECT_EQ(TrapCode([&] { text->FileWrite(RuduzedoFiles::MemFileNew()->WrNew(), 7, 0, {}); }), 21);
  EXPECT_EQ(TrapCode([&] { text->FileWrite(nullptr, 0, 1, {}); }), 20);

  // Reading inserts at the position and stops at the end of the file or the count.
  auto f = RuduzedoFiles::MemFileNew();
  TextOf(u"ä€z")->FileWrite(f->WrNew(), 0, 3, nullptr);
  auto t = TextOf(u"[]");
  t->FileRead(f->RdNew(), 1, 100, nullptr);
  EXPECT_EQ(ToString(t), u"[ä€z]");
  auto rd = f->RdNew();
  t->FileRead(rd, 0, 1, nullptr);
  EXPECT_EQ(ToString(t), u"ä[ä€z]");
  EXPECT_EQ(rd->Pos(), 2);
  EXPECT_EQ(TrapCode([&] { t->FileRead(rd, -1, 1, nullptr); }), 21);
}

// Long texts go out block by block: every run must encode as the characters one by one
// would, start mid-block, honour the count and stop at the first 0X in a later block.
TEST(RuduzedoTexts, FileWriteOfALongTextAcrossBlocks) {
  std::u16string chars;
  for (int i = 0; i < 700; ++i)
    chars.push_back(i % 5 == 0 ? u'ä' : i % 7 == 0 ? u'€' : u'a' + i % 26);
  chars[600] = u'\0';
  auto text = RuduzedoTexts::MemTextNew();
  auto wr = text->WrNew();
  for (std::size_t at = 0; at < chars.size(); at += 37) {  // appended in uneven runs
    wr->WriteStr(std::u16string_view(chars).substr(at, 37));
  }
  ASSERT_EQ(ToString(text), chars);
  const int rows[][2] = {{0, 700}, {0, 128}, {127, 2}, {130, 300}, {590, 100}, {601, 99}, {699, 5}};
  for (const auto& r : rows) {
    std::u16string_view want = std::u16string_view(chars).substr(r[0], r[1]);
    want = want.substr(0, want.find(u'\0'));
    auto f = RuduzedoFiles::MemFileNew();
    text->FileWrite(f->WrNew(), r[0], r[1], nullptr);
    const std::string bytes = RuduzedoStrings::Utf8Encode(want);
    EXPECT_EQ(Bytes(f), std::vector<RuduzedoFiles::Byte>(bytes.begin(), bytes.end()))
        << r[0] << " " << r[1];
  }
}

TEST(RuduzedoTexts, FormatterAppendsAfterTheLastCharacter) {
  auto text = TextOf(u"head");
  Formatter f;
  f.ConnectTo(text);
  EXPECT_EQ(f.Pos(), 4);
  EXPECT_EQ(f.linebreak, u"\r\n");
  EXPECT_EQ(f.ccForm, RuduzedoTexts::ccDrop);
  f.WriteStr(u"-tail");
  f.WriteLn();
  f.WriteTab();
  EXPECT_EQ(ToString(text), u"head-tail\r\n\t");
  f.linebreak = u"\n";
  f.ccForm = RuduzedoTexts::ccDrop;  // tabs and line breaks of their own ignore the form
  f.WriteLn();
  f.WriteTab();
  EXPECT_EQ(ToString(text), u"head-tail\r\n\t\n\t");
}

// A formatter appends in place only at the end of the text; moved into the text, or
// after another writer changed the text, it inserts where it stands.
TEST(RuduzedoTexts, FormatterInsertsWhereItStandsAfterMovesAndOtherWriters) {
  auto text = TextOf(std::u16string(130, u'x'));  // past the first block
  Formatter f;
  f.ConnectTo(text);
  Formatter other;
  other.ConnectTo(text);
  f.WriteRun(u"<a>");
  f.WriteChar(u'b');
  other.WriteRun(u"|o|");  // stood at 130, now inside the text
  f.WriteTab();
  f.PosSet(1);
  f.WriteStr(u"12");
  f.WriteLn();
  f.WriteRun(u"3");
  f.PosSet(f.Pos() + 1);
  f.WriteChar(u'4');
  // Positions are counts of characters: `f` stood at 134, behind "|o|<" now.
  EXPECT_EQ(ToString(text), u"x12\r\n3x4" + std::u16string(128, u'x') + u"|o|<\ta>b");
  EXPECT_EQ(f.Pos(), 8);
}

TEST(RuduzedoTexts, WriteStrOfATabInTheFourControlForms) {
  struct Row {
    int ccForm;
    std::u16string out;
  };
  const Row rows[] = {
      {RuduzedoTexts::ccDrop, u"ab"},
      {RuduzedoTexts::ccSpace, u"a b"},
      {RuduzedoTexts::ccPass, u"a\tb"},
      {RuduzedoTexts::ccHex, u"a 9X b"},
  };
  for (const auto& r : rows) {
    auto text = RuduzedoTexts::MemTextNew();
    Formatter f;
    f.ConnectTo(text);
    f.ccForm = r.ccForm;
    f.WriteStr(u"a\tb");
    f.WriteChar(u'\x1F');
    f.WriteStr(std::u16string(u"|\0x", 3));  // a string ends at 0X
    const std::u16string us[] = {u"", u" ", u"\x1F", u" 1FX "};
    EXPECT_EQ(ToString(text), r.out + us[r.ccForm] + u"|") << r.ccForm;
  }
}

TEST(RuduzedoTexts, FormatterValues) {
  auto text = RuduzedoTexts::MemTextNew();
  Formatter f;
  f.ConnectTo(text);
  struct Row {
    std::function<void()> write;
    std::u16string out;
  };
  const Row rows[] = {
      {[&] { f.WriteBool(true); }, u"$TRUE"},
      {[&] { f.WriteBool(false); }, u"$FALSE"},
      {[&] { f.WriteInt(-9223372036854775807LL - 1); }, u"-9223372036854775808"},
      {[&] { f.WriteReal(2.5, 2); }, u"2.50"},
      {[&] { f.WriteSet(0); }, u"{}"},
      {[&] { f.WriteSet(0b110); }, u"{1,2}"},
      {[&] { f.WriteSet(0b111101); }, u"{0,2..5}"},
      {[&] { f.WriteSet(0xFFFFFFFFu); }, u"{0..31}"},
      {[&] { f.WriteSet(0x80000005u); }, u"{0,2,31}"},
      {[&] { f.WriteStrP(RuduzedoTypes::StrPtr{}); }, u""},
      {[&] { f.WriteStrP(RuduzedoTypes::SpNew(u"p\tq")); }, u"pq"},
  };
  for (const auto& r : rows) {
    text->Delete(0, text->Len());
    r.write();
    EXPECT_EQ(ToString(text), r.out);
  }
  EXPECT_EQ(TrapCode([&] { f.WriteReal(1, -1); }), 20);
  Formatter unconnected;
  EXPECT_EQ(TrapCode([&] { unconnected.WriteChar(u'a'); }), 20);
}

TEST(RuduzedoTexts, FactoryMakesEmptyMemoryTexts) {
  RuduzedoTexts::Init();
  ASSERT_NE(RuduzedoTexts::factory, nullptr);
  auto t = RuduzedoTexts::factory->New();
  EXPECT_EQ(t->Len(), 0);
  EXPECT_NE(std::dynamic_pointer_cast<RuduzedoTexts::MemText>(t), nullptr);
  EXPECT_EQ(t->WrNew()->Text(), t);
}

}  // namespace
