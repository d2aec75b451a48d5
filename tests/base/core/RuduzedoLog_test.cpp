/*
 * Exercises RuduzedoLog: the message ring, level gating with optional halts, observers, debug tag
 * filters and the module-level global log. Recorder stores each observer update as prefix|message,
 * so the tests can compare what observers receive against the prefixed text stored in the ring.
 * index() points at the slot written last, and it starts at length-1 so that the first write lands
 * in slot 0. Calls that the level or a debug filter blocks neither write nor halt.
 */
#include "base/core/RuduzedoLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/core/Trap.h"

using namespace RuduzedoLog;

namespace {

struct Recorder : Observer {
  std::vector<std::u16string> lines;
  void Update(std::u16string_view prefix, std::u16string_view msg) override {
    lines.push_back(std::u16string(prefix) + u"|" + std::u16string(msg));
  }
};

// Writes and halts, with the code of the halt (0 for none).
int HaltCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const Ruduzedo::Trap& t) {
    // Only a Ruduzedo::Trap is turned into its code; any other exception passes on to the test.
    return t.Code();
  }
  return 0;
}

// The newest message sits at index(), because each write advances the index before storing.
std::u16string Newest(const Log& l) { return l.msg()[l.index()]; }

std::u16string Num(int i) {
  std::string s = std::to_string(i);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

TEST(RuduzedoLog, NewLogIsSilent) {
  LogPtr l = New(8);
  EXPECT_EQ(l->level, none);
  // The index starts at length-1; New(0) traps with code 20.
  EXPECT_EQ(l->index(), 7);
  EXPECT_EQ(l->msg().size(), 8u);
  EXPECT_EQ(l->obs().size(), 4u);
  EXPECT_EQ(l->dbgExclude().size(), 16u);
  EXPECT_EQ(HaltCode([] { New(0); }), 20);
}

TEST(RuduzedoLog, LevelsGateOutputAndHalts) {
  struct Row {
    int level;
    bool error, warn, info, debug;  // which of them write
  };
  // Each row lists which of the four calls write at that level. Every halt flag is set, so each
  // write also halts with its own code, from 11 to 14.
  const Row rows[] = {{none, false, false, false, false},
                      {error, true, false, false, false},
                      {warn, true, true, false, false},
                      {info, true, true, true, false},
                      {debug, true, true, true, true}};
  for (const auto& r : rows) {
    LogPtr l = New(8);
    auto rec = std::make_shared<Recorder>();
    l->ObsAdd(rec);
    l->level = r.level;
    l->errorHalt = l->warnHalt = l->infoHalt = l->debugHalt = true;
    EXPECT_EQ(HaltCode([&] { l->Error(u"e"); }), r.error ? 11 : 0) << r.level;
    EXPECT_EQ(HaltCode([&] { l->Warn(u"w"); }), r.warn ? 12 : 0) << r.level;
    EXPECT_EQ(HaltCode([&] { l->Info(u"i"); }), r.info ? 13 : 0) << r.level;
    EXPECT_EQ(HaltCode([&] { l->Debug(u"T", u"d"); }), r.debug ? 14 : 0) << r.level;
    // The bools add up as 0 or 1, so the observer must have seen exactly as many lines as calls
    // that wrote.
    EXPECT_EQ(rec->lines.size(), static_cast<std::size_t>(r.error + r.warn + r.info + r.debug));
  }
}

TEST(RuduzedoLog, WriteStoresPrefixedTextAndInformsObserversSeparately) {
  LogPtr l = New(4);
  l->level = debug;
  auto a = std::make_shared<Recorder>(), b = std::make_shared<Recorder>();
  l->ObsAdd(a);
  l->ObsAdd(b);
  l->Warn(u"low disk");
  l->Debug(u"Mod.Proc", u"x=1");
  l->Error(u"Mod.Proc", u"failed.");
  l->Assert(true, u"not written");
  l->Assert(false, u"broken");
  // For Debug the tag goes into the prefix ("Debug Mod.Proc"), but for Error it is joined to the
  // message. A failed Assert is written as an error, and a passing one writes nothing.
  EXPECT_EQ(l->msg(), (RuduzedoTypes::StrArr{u"Warning: low disk", u"Debug Mod.Proc: x=1",
                                             u"Error: Mod.Proc failed.", u"Error: broken"}));
  const std::vector<std::u16string> expected = {u"Warning|low disk", u"Debug Mod.Proc|x=1",
                                                u"Error|Mod.Proc failed.", u"Error|broken"};
  EXPECT_EQ(a->lines, expected);
  EXPECT_EQ(b->lines, expected);
  l->ObsRemove(a);
  l->Info(u"after");
  EXPECT_EQ(a->lines.size(), 4u);
  // After ObsRemove, only b receives the Info line.
  EXPECT_EQ(b->lines.size(), 5u);
}

TEST(RuduzedoLog, ObserverListGrowsByFour) {
  LogPtr l = New(2);
  std::vector<std::shared_ptr<Recorder>> recs;
  for (int i = 0; i < 5; ++i) {
    recs.push_back(std::make_shared<Recorder>());
    l->ObsAdd(recs.back());
  }
  // The fifth observer grows the four slots by four more.
  EXPECT_EQ(l->obs().size(), 8u);
  l->ObsAdd(recs[0]);  // no duplicate
  l->level = error;
  l->Error(u"x");
  // Each recorder holding exactly one line shows that adding recs[0] again made no second entry.
  for (const auto& r : recs) EXPECT_EQ(r->lines.size(), 1u);
}

TEST(RuduzedoLog, RingWrapsAfterItsLength) {
  LogPtr l = New(1024);
  l->level = info;
  for (int i = 0; i < 1025; ++i) l->Info(Num(i));
  // The writes go to slots (1023+n) mod 1024 for n = 1 to 1025, so the 1025th write lands in slot
  // 0.
  EXPECT_EQ(l->index(), 0);
  EXPECT_EQ(l->msg()[0], u"Info: 1024");  // the first message is overwritten
  EXPECT_EQ(l->msg()[1], u"Info: 1");
  l->Clear();
  // Clear empties every slot and sets the index back to length-1.
  EXPECT_EQ(l->index(), 1023);
  EXPECT_EQ(l->msg(), RuduzedoTypes::StrArr(1024));
}

TEST(RuduzedoLog, ResizeKeepsChronologicalOrder) {
  LogPtr l = New(1024);
  l->level = info;
  // 1030 writes land in slot (1023+1030) mod 1024 = 5.
  for (int i = 0; i < 1030; ++i) l->Info(Num(i));  // wrapped: newest is in slot 5
  l->Resize(10);
  // Resize keeps the newest messages, oldest first from slot 0, and puts the index on the last one
  // kept.
  EXPECT_EQ(l->index(), 9);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(l->msg()[k], u"Info: " + Num(1020 + k));

  LogPtr g = New(4);
  g->level = info;
  for (int i = 0; i < 6; ++i) g->Info(Num(i));  // ring holds 4, 5, 2, 3
  g->Resize(6);
  EXPECT_EQ(g->msg(),
            (RuduzedoTypes::StrArr{u"Info: 2", u"Info: 3", u"Info: 4", u"Info: 5", u"", u""}));
  // When the ring grows, the four messages fill slots 0 to 3, and the index at 3 makes the next
  // write use slot 4.
  EXPECT_EQ(g->index(), 3);
  g->Info(u"6");
  EXPECT_EQ(g->msg()[4], u"Info: 6");
}

TEST(RuduzedoLog, DebugTagFilter) {
  LogPtr l = New(4);
  l->level = debug;
  const std::u16string tag = u"RudorovWebServer.ServletCall";
  EXPECT_TRUE(l->DebugPasses(tag));
  l->DebugExclAdd(u"RudorovWeb");
  // Filters match the start of the tag text, so "RudorovWeb" excludes
  // "RudorovWebServer.ServletCall".
  EXPECT_FALSE(l->DebugPasses(tag));
  EXPECT_TRUE(l->DebugPasses(u"RudorovFiles.Open"));
  l->DebugInclAdd(u"RudorovWebServer");
  // A longer include entry lets this tag through, while "RudorovWebHttp" stays excluded.
  EXPECT_TRUE(l->DebugPasses(tag));
  EXPECT_FALSE(l->DebugPasses(u"RudorovWebHttp.Read"));
  l->DebugInclRemove(u"RudorovWebServer");
  EXPECT_FALSE(l->DebugPasses(tag));
  l->DebugExclRemoveAll();
  EXPECT_TRUE(l->DebugPasses(tag));

  // A filtered message is neither written nor halts.
  l->DebugExclAdd(u"Rudorov");
  l->debugHalt = true;
  EXPECT_EQ(HaltCode([&] { l->Debug(tag, u"x"); }), 0);
  EXPECT_EQ(l->index(), 3);
  // An empty tag traps with code 20 even though an exclude entry is set.
  EXPECT_EQ(HaltCode([&] { l->Debug(u"", u"x"); }), 20);
}

TEST(RuduzedoLog, FilterListsGrowBySixteen) {
  LogPtr l = New(1);
  for (int i = 0; i < 17; ++i) l->DebugExclAdd(u"T" + Num(i) + u".");
  // The seventeenth entry grows the 16 slots to 32.
  EXPECT_EQ(l->dbgExclude().size(), 32u);
  EXPECT_FALSE(l->DebugPasses(u"T16.x"));
  l->DebugExclRemove(u"T16.");
  EXPECT_TRUE(l->DebugPasses(u"T16.x"));
}

TEST(RuduzedoLog, ModuleProceduresUseTheGlobalLog) {
  Init();
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->msg().size(), 1024u);
  EXPECT_EQ(log->level, none);
  Error(u"dropped");
  // At level none, Error writes nothing, so the index stays at its start.
  EXPECT_EQ(log->index(), 1023);
  log->level = info;
  Info(u"Mod.P", u"started");
  EXPECT_EQ(Newest(*log), u"Info: Mod.P started");
  Clear();
  EXPECT_EQ(log->index(), 1023);
  // The level is reset so that later tests find the shared global log silent.
  log->level = none;
}
