#include "platform/TrapStack.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The work after the capture keeps the call from becoming a jump.
[[gnu::noinline]] Ruduzedo::Frames CaptureHere(int& calls) {
  Ruduzedo::Frames frames = TrapStack::Capture();  // the first frame names this line
  ++calls;
  return frames;
}

TEST(TrapStack, CaptureStartsAtItsCallerAndDescribeNamesTheFrames) {
  int calls = 0;
  const Ruduzedo::Frames frames = CaptureHere(calls);
  ASSERT_GE(frames.size(), 2u);
  EXPECT_LE(frames.size(), static_cast<std::size_t>(TrapStack::maxFrames));
  const std::vector<std::string> lines = TrapStack::Describe(frames);
  ASSERT_EQ(lines.size(), frames.size());
  EXPECT_EQ(lines[0].rfind("#0 0x", 0), 0u) << lines[0];
  // The optimiser may name a specialised copy ("[clone .constprop.0]").
  EXPECT_NE(lines[0].find(" in (anonymous namespace)::CaptureHere(int&)"), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[0].find(" at "), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("TrapStack_test.cpp:11"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].rfind("#1 0x", 0), 0u) << lines[1];
}

// An address that no file holds (as a frame of a program without debug information
// has no name): the line still shows the address, and nothing is made up.
TEST(TrapStack, AddressWithoutDebugInformationShowsOnlyTheAddress) {
  const Ruduzedo::Frames frames{reinterpret_cast<const void*>(0x10)};
  const std::vector<std::string> lines = TrapStack::Describe(frames);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "#0 0x0000000000000010");
}

TEST(TrapStack, InstalledCaptureGivesEveryTrapItsStack) {
  Ruduzedo::SetStackCapture(nullptr);
  EXPECT_TRUE(Ruduzedo::Trap(20, "x").Stack().empty());
  TrapStack::Install();
  const Ruduzedo::Trap t(20, "x", {{"index", "3"}});
  EXPECT_FALSE(t.Stack().empty());
  const Ruduzedo::Trap copy = t;
  EXPECT_EQ(copy.Stack(), t.Stack());
  ASSERT_EQ(copy.Values().size(), 1u);
  EXPECT_EQ(copy.Values()[0].value, "3");
  Ruduzedo::SetStackCapture(nullptr);
}

}  // namespace
