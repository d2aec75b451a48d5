/*
 * Tests MemFile, the in-memory file of RuduzedoFiles, with its readers and writers. Data is kept
 * in blocks in `data`; readers and writers each have their own position, and the rules differ: a
 * reader must stand on an existing byte, a writer may also stand at the end. A reader's eof comes
 * only from a read that found nothing. The byte-wise ReadBlock and WriteBlock of the base classes
 * must match the memory file's own versions, and the factory from Init hands out new empty memory
 * files.
 */
#include "base/core/RuduzedoFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/core/Trap.h"
#include "tests/support/TrapCode.h"

namespace {

using RuduzedoFiles::Byte;

// Gives each position its own byte: (i * 7 + 3) truncated, e.g. 0 gives 3 and 37 gives 262, which
// becomes 6; since 7 is odd, values repeat only every 256 positions.
Byte Pattern(int i) { return static_cast<Byte>(i * 7 + 3); }

std::shared_ptr<RuduzedoFiles::MemFile> FileOf(int n) {
  auto f = RuduzedoFiles::MemFileNew();
  auto wr = f->WrNew();
  for (int i = 0; i < n; ++i) wr->Write(Pattern(i));
  return f;
}

TEST(RuduzedoFiles, Bytes513FillTwoBlocksAndReadBackThenEof) {
  auto f = FileOf(513);
  EXPECT_EQ(f->Len(), 513);
  // 513 bytes take two entries of `data`.
  EXPECT_EQ(f->data.size(), 2u);
  auto rd = f->RdNew();
  for (int i = 0; i < 513; ++i) {
    ASSERT_EQ(rd->Read(), Pattern(i)) << i;
    ASSERT_FALSE(rd->eof) << "the last byte itself is no end: " << i;
  }
  // The read after the last byte returns 0, sets eof and leaves the position at 513.
  EXPECT_EQ(rd->Read(), 0);
  EXPECT_TRUE(rd->eof);
  EXPECT_EQ(rd->Pos(), 513);
}

TEST(RuduzedoFiles, ReaderAndWriterPositionedAnywhere) {
  auto f = FileOf(1100);
  auto rd = f->RdNew();
  // The positions lie on either side of 512 and 1024, so the positioned reads cross block edges.
  for (int pos : {0, 1, 511, 512, 513, 1023, 1024, 1099}) {
    rd->PosSet(pos);
    EXPECT_EQ(rd->Pos(), pos);
    EXPECT_EQ(rd->Read(), Pattern(pos)) << pos;
  }
  // Overwriting inside keeps the length; across a block boundary too.
  auto wr = f->WrNew();
  // Four bytes from 510 overwrite 510 to 513 and leave the writer at 514 without changing the
  // length.
  wr->PosSet(510);
  for (Byte b : {Byte{1}, Byte{2}, Byte{3}, Byte{4}}) wr->Write(b);
  EXPECT_EQ(f->Len(), 1100);
  EXPECT_EQ(wr->Pos(), 514);
  rd->PosSet(509);
  std::vector<Byte> got;
  for (int i = 0; i < 6; ++i) got.push_back(rd->Read());
  EXPECT_EQ(got, (std::vector<Byte>{Pattern(509), 1, 2, 3, 4, Pattern(514)}));
  // A write that starts inside and runs past the end extends the file.
  wr->PosSet(1099);
  wr->Write(7);
  wr->Write(8);
  EXPECT_EQ(f->Len(), 1101);
  wr->PosSet(1101);  // the end itself is a valid writer position
  wr->Write(9);
  EXPECT_EQ(f->Len(), 1102);
}

TEST(RuduzedoFiles, PositionPreconditions) {
  auto f = FileOf(512);
  auto rd = f->RdNew();
  auto wr = f->WrNew();
  auto emptyRd = RuduzedoFiles::MemFileNew()->RdNew();
  struct Row {
    const char* what;
    std::function<void()> op;
    int code;
  };
  // A reader may stand on positions 0 to Len - 1, a writer on 0 to Len; an empty file has no valid
  // reader position; a code of 0 means the call did not trap.
  const Row rows[] = {
      {"reader at the end", [&] { rd->PosSet(512); }, 20},
      {"reader before 0", [&] { rd->PosSet(-1); }, 20},
      {"reader on an empty file", [&] { emptyRd->PosSet(0); }, 20},
      {"reader at the last byte", [&] { rd->PosSet(511); }, 0},
      {"writer past the end", [&] { wr->PosSet(513); }, 20},
      {"writer before 0", [&] { wr->PosSet(-1); }, 20},
      {"writer at the end", [&] { wr->PosSet(512); }, 0},
  };
  for (const auto& r : rows) EXPECT_EQ(TrapCode(r.op), r.code) << r.what;
}

TEST(RuduzedoFiles, EofOnlyFromAReadThatFoundNothing) {
  auto f = FileOf(2);
  auto rd = f->RdNew();
  rd->PosSet(1);
  rd->Read();
  EXPECT_FALSE(rd->eof);
  rd->Read();
  EXPECT_TRUE(rd->eof);
  // PosSet clears eof.
  rd->PosSet(0);
  EXPECT_FALSE(rd->eof);
  // A reader at the end of a growing file (a receive buffer) picks up new bytes.
  rd->PosSet(1);
  rd->Read();
  rd->Read();
  ASSERT_TRUE(rd->eof);
  auto wr = f->WrNew();
  wr->PosSet(2);
  wr->Write(42);
  // A reader left at the end with eof set gets the byte written later by another writer and clears
  // eof.
  EXPECT_EQ(rd->Read(), 42);
  EXPECT_FALSE(rd->eof);
}

// Block transfer of the memory file and the byte-wise default that disk files inherit
// must agree, across block boundaries and at the end.
TEST(RuduzedoFiles, BlockTransferMemoryAndDefault) {
  using ReadBlockFn = std::function<void(RuduzedoFiles::Reader&, std::span<Byte>, int, int)>;
  using WriteBlockFn = std::function<void(RuduzedoFiles::Writer&, std::span<const Byte>, int, int)>;
  struct Impl {
    const char* name;
    ReadBlockFn read;
    WriteBlockFn write;
  };
  const Impl impls[] = {
      {"memory", [](auto& r, auto b, int beg, int len) { r.ReadBlock(b, beg, len); },
       [](auto& w, auto b, int beg, int len) { w.WriteBlock(b, beg, len); }},
      {"default",
       [](auto& r, auto b, int beg, int len) { r.RuduzedoFiles::Reader::ReadBlock(b, beg, len); },
       [](auto& w, auto b, int beg, int len) { w.RuduzedoFiles::Writer::WriteBlock(b, beg, len); }},
  };
  std::vector<Byte> src(1300);
  for (int i = 0; i < 1300; ++i) src[i] = Pattern(i);
  for (const auto& impl : impls) {
    SCOPED_TRACE(impl.name);
    auto f = FileOf(10);
    auto wr = f->WrNew();
    wr->PosSet(5);
    // beg is an offset into the span and len a count: src[3] to src[1202] go to file positions 5
    // to 1204, so the file grows from 10 to 1205.
    impl.write(*wr, src, 3, 1200);  // bytes 3..1202 of src to positions 5..1204
    EXPECT_EQ(f->Len(), 1205);
    EXPECT_EQ(wr->Pos(), 1205);

    auto rd = f->RdNew();
    rd->PosSet(500);
    std::vector<Byte> buf(700, 0xEE);
    impl.read(*rd, buf, 50, 600);  // positions 500..1099
    EXPECT_FALSE(rd->eof);
    EXPECT_EQ(buf[49], 0xEE);
    // File position 500 + i holds src[3 + (500 + i - 5)] = src[498 + i], and the 0xEE fill on both
    // sides shows nothing outside buf[50] to buf[649] was touched.
    for (int i = 0; i < 600; ++i) ASSERT_EQ(buf[50 + i], src[498 + i]) << i;
    EXPECT_EQ(buf[650], 0xEE);
    EXPECT_EQ(rd->Pos(), 1100);

    // From 1100 only 105 bytes remain (1100 to 1204): they fill buf[0] to buf[104], the rest of
    // the requested range is zeroed and eof is set.
    impl.read(*rd, buf, 0, 200);  // only 105 bytes remain
    EXPECT_TRUE(rd->eof);
    EXPECT_EQ(buf[104], src[1202]);
    EXPECT_EQ(buf[105], 0);
    EXPECT_EQ(buf[199], 0);
    // A range past the span (600 + 101 > 700) or a negative start traps with 20.
    EXPECT_EQ(TrapCode([&] { impl.read(*rd, buf, 600, 101); }), 20);
    EXPECT_EQ(TrapCode([&] { impl.write(*wr, src, -1, 1); }), 20);
  }
}

TEST(RuduzedoFiles, FactoryMakesEmptyMemoryFiles) {
  // Init installs the factory; each Temp call returns a different empty MemFile, and a reader
  // reports its file through File.
  RuduzedoFiles::Init();
  ASSERT_NE(RuduzedoFiles::factory, nullptr);
  auto f = RuduzedoFiles::factory->Temp();
  EXPECT_EQ(f->Len(), 0);
  EXPECT_NE(std::dynamic_pointer_cast<RuduzedoFiles::MemFile>(f), nullptr);
  EXPECT_NE(f, RuduzedoFiles::factory->Temp());
  EXPECT_EQ(f->RdNew()->File(), f);
  // Setting a null factory traps with 20.
  EXPECT_EQ(TrapCode([] { RuduzedoFiles::Set(nullptr); }), 20);
}

}  // namespace
