/*
 * Tests the configuration reader and the file log observers, which both reach files through the
 * VexohostFiles factory. SetUp installs a fresh MemFiles per test, and TearDown calls Unload
 * before removing it, so no file or held name outlives a test. Config.Read parses a text file into
 * parallel key and val arrays whose first Len entries are valid. LogObserverNew attaches to a log
 * an observer that writes each message as kind, tab, text and CRLF into a file it keeps open until
 * Close. The held set shows which names are still taken.
 */
#include "std/RudorovFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "host/VexohostFiles.h"
#include "tests/support/MemFileOf.h"
#include "tests/support/TrapCode.h"

namespace {

using RudorovFiles::ReadResult;
using RuduzedoFiles::MemFile;

// Files in memory with the host's open rules: an exclusive open or a new file holds the
// name until closed, and a held name can neither be opened nor created again.
class MemFiles : public VexohostFiles::Factory {
 public:
  // held_ records whether this handle holds its name. Close releases the name and clears held_, so
  // the destructor's Close after an explicit Close changes nothing.
  class HostFile : public VexohostFiles::File {
   public:
    HostFile(MemFiles* owner, std::u16string name, std::shared_ptr<MemFile> m, bool held)
        : owner_(owner), name_(std::move(name)), mem_(std::move(m)), held_(held) {}
    ~HostFile() override { Close(); }
    int Len() const override { return mem_->Len(); }
    std::shared_ptr<RuduzedoFiles::Reader> RdNew() override { return mem_->RdNew(); }
    std::shared_ptr<RuduzedoFiles::Writer> WrNew() override { return mem_->WrNew(); }
    void Close() override {
      if (held_) owner_->held.erase(name_);
      held_ = false;
    }
    void Flush() override { ++owner_->flushes; }

   private:
    MemFiles* owner_;
    std::u16string name_;
    std::shared_ptr<MemFile> mem_;
    bool held_;
  };

  std::map<std::u16string, std::shared_ptr<MemFile>> files;
  // Names taken by a new file or an exclusive open; only that handle's Close releases them.
  std::set<std::u16string> held;
  int flushes = 0;

  // Lower-cases the name so every lookup, Put and Text included, ignores case.
  static std::u16string Key(std::u16string_view name) {
    std::u16string k(name);
    RuduzedoStrings::Lower(k);
    return k;
  }
  VexohostFiles::FilePtr Temp() override { return nullptr; }
  void Delete(std::u16string_view name) override { files.erase(Key(name)); }
  VexohostFiles::DirInfoPtr DirList(std::u16string_view) override { return nullptr; }
  bool FileExists(std::u16string_view name) override { return files.contains(Key(name)); }
  VexohostFiles::FileInfoPtr FileList(std::u16string_view) override { return nullptr; }
  // Refuses a held name. Otherwise it replaces any content with an empty file and holds the name,
  // which is how an observer with new set to true starts an existing file over.
  VexohostFiles::FilePtr FileNew(std::u16string_view name) override {
    std::u16string k = Key(name);
    if (held.contains(k)) return nullptr;
    files[k] = RuduzedoFiles::MemFileNew();
    held.insert(k);
    return std::make_shared<HostFile>(this, k, files[k], true);
  }
  // Fails for a missing or held name. An exclusive open (shared false) holds the name; a shared
  // one does not.
  VexohostFiles::FilePtr FileOpen(std::u16string_view name, bool shared) override {
    std::u16string k = Key(name);
    auto it = files.find(k);
    if (it == files.end() || held.contains(k)) return nullptr;
    if (!shared) held.insert(k);
    return std::make_shared<HostFile>(this, k, it->second, !shared);
  }
  void Rename(std::u16string_view, std::u16string_view, std::u16string_view) override {}

  void Put(std::u16string_view name, std::string_view bytes) {
    files[Key(name)] = MemFileOf(bytes);
  }
  std::string Text(std::u16string_view name) {
    auto it = files.find(Key(name));
    if (it == files.end()) return "<none>";
    std::vector<RuduzedoFiles::Byte> b(static_cast<std::size_t>(it->second->Len()));
    if (!b.empty()) it->second->RdNew()->ReadBlock(b, 0, static_cast<int>(b.size()));
    return std::string(b.begin(), b.end());
  }
};

class RudorovFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RuduzedoLog::Init();
    files = std::make_shared<MemFiles>();
    VexohostFiles::Set(files);
  }
  // Unload runs while the factory is still set, so the base log observer is closed through the
  // factory that opened it.
  void TearDown() override {
    RudorovFiles::Unload();
    VexohostFiles::Set(nullptr);
  }

  // The stored lines as "key=val|..." for compact comparison.
  static std::u16string Lines(const RudorovFiles::Config& c) {
    // Only the first Len entries are shown, since after a reread the arrays can be longer.
    std::u16string s;
    for (int i = 0; i < c.Len(); ++i) s += c.key[i] + u"=" + c.val[i] + u"|";
    return s;
  }

  std::shared_ptr<MemFiles> files;
};

// The key is the first word or quoted text, and the value is the next; the rest of the line is
// dropped. # starts a comment even right after a key. A quote may span line ends, and an unclosed
// one runs to the end of the file. A line with an empty quoted key is dropped, and repeated keys
// are kept in order.
TEST_F(RudorovFilesTest, ReadsLinesQuotesAndComments) {
  struct Row {
    std::string file;
    std::u16string lines;
  };
  const Row rows[] = {
      {"Module.flag TRUE # comment\r\n", u"Module.flag=TRUE|"},
      {"# Module.flag TRUE\r\n", u""},
      {"Module.text \"a # b\"\r\n", u"Module.text=a # b|"},
      {"Module.text 'say \"hi\"'", u"Module.text=say \"hi\"|"},
      {"AppStartup.Start\r\n", u"AppStartup.Start=|"},
      {"\r\n\n  \tA.b \t c\r\n\r\n\r\nD.e\n", u"A.b=c|D.e=|"},
      {"A.b c and more\nC.d e", u"A.b=c|C.d=e|"},
      {"A.b#c\nC.d e", u"A.b=|C.d=e|"},
      {"\"M.Cmd(1, 'x y')\" ignored\n", u"M.Cmd(1, 'x y')=ignored|"},
      {"A.b \"two\r\nlines\" tail\nC.d e", u"A.b=two\r\nlines|C.d=e|"},
      {"A.b \"never closed\nC.d e", u"A.b=never closed\nC.d e|"},
      {"\"\" value\n  # indented comment\nA.b 1", u"A.b=1|"},
      {"A.b 1\nA.b 2\n", u"A.b=1|A.b=2|"},
      {"\xEF\xBB\xBFU.z Z\xC3\xA4hler", u"U.z=Z\u00e4hler|"},
      {"", u""},
  };
  for (const Row& r : rows) {
    files->Put(u"c.txt", r.file);
    RudorovFiles::Config c;
    EXPECT_EQ(c.Read(u"c.txt"), ReadResult::ok) << r.file;
    EXPECT_EQ(Lines(c), r.lines) << r.file;
    EXPECT_EQ(c.key.size(), static_cast<std::size_t>(c.Len())) << r.file;
  }
}

// Val returns the first value for a key. It returns empty both for a key without a value and for
// an absent key, and traps with code 20 on an empty key.
TEST_F(RudorovFilesTest, ValGivesTheFirstMatchOrEmpty) {
  files->Put(u"c.txt", "A.b 1\nA.b 2\nC.d\n");
  RudorovFiles::Config c;
  ASSERT_EQ(c.Read(u"c.txt"), ReadResult::ok);
  EXPECT_EQ(c.Val(u"A.b"), u"1");
  EXPECT_EQ(c.Val(u"C.d"), u"");
  EXPECT_EQ(c.Val(u"X.y"), u"");
  EXPECT_EQ(TrapCode([&] { c.Val(u""); }), 20);
}

// Keys take up to 255 characters and values up to 8191. One more, quoted or not, makes Read return
// tooLong and store nothing, not even the valid line before it in the last row.
TEST_F(RudorovFilesTest, CapacitiesOfKeyAndValue) {
  const std::string key255(255, 'k'), val8191(8191, 'v');
  struct Row {
    std::string file;
    ReadResult res;
  };
  const Row rows[] = {
      {key255 + " " + val8191, ReadResult::ok},
      {key255 + "k " + "v", ReadResult::tooLong},
      {"A.b " + val8191 + "v", ReadResult::tooLong},
      {"A.b 1\n\"" + key255 + "k\" 2", ReadResult::tooLong},
  };
  for (const Row& r : rows) {
    RudorovFiles::Config c;
    files->Put(u"c.txt", r.file);
    EXPECT_EQ(c.Read(u"c.txt"), r.res) << r.file.substr(0, 20);
    EXPECT_EQ(c.Len(), r.res == ReadResult::ok ? 1 : 0) << "nothing stored after a failure";
  }
}

// A reread empties the entries but keeps the arrays at their larger size: here 3 slots for 1
// entry. A missing file gives notOpened with Len 0, and reading without a factory traps with code
// 20.
TEST_F(RudorovFilesTest, RereadClearsOldEntriesAndKeepsLargerArrays) {
  RudorovFiles::Config c;
  files->Put(u"three.txt", "A.a 1\nB.b 2\nC.c 3\n");
  files->Put(u"one.txt", "D.d 4\n");
  ASSERT_EQ(c.Read(u"three.txt"), ReadResult::ok);
  ASSERT_EQ(c.Read(u"one.txt"), ReadResult::ok);
  EXPECT_EQ(c.key.size(), 3u);
  EXPECT_EQ(Lines(c), u"D.d=4|");
  EXPECT_EQ(c.key[1], u"");
  EXPECT_EQ(c.val[2], u"");
  EXPECT_EQ(c.Read(u"missing.txt"), ReadResult::notOpened);
  EXPECT_EQ(c.Len(), 0);
  VexohostFiles::Set(nullptr);
  EXPECT_EQ(TrapCode([&] { c.Read(u"one.txt"); }), 20);
}

// With new false and no alternatives, the observer appends to the existing file. Both messages are
// written, the text as UTF-8; nothing is written after Close, and Close releases the held name.
TEST_F(RudorovFilesTest, LogObserverAppendsLinesAndLeavesOnClose) {
  auto log = RuduzedoLog::New(16);
  log->level = RuduzedoLog::info;
  files->Put(u"Logs/My.log", "old\r\n");
  auto o = RudorovFiles::LogObserverNew(log, u"Logs/My.log", false, 0);
  ASSERT_NE(o, nullptr);
  log->Error(u"broken");
  log->Info(u"Zähler");
  o->Close();
  log->Error(u"after close");
  EXPECT_EQ(files->Text(u"Logs/My.log"), "old\r\nError\tbroken\r\nInfo\tZ\xC3\xA4hler\r\n");
  EXPECT_TRUE(files->held.empty());
  EXPECT_EQ(RuduzedoTypes::ArrCountNil(log->obs()), static_cast<int>(log->obs().size()));
  o->Close();  // a second close does nothing
}

// new set to true starts Run.txt empty and holds it, so a later append open of that name fails.
// With 2 alternatives, the next two observers fall back to Run0.txt and Run1.txt, and a further
// one finds all three held. The one error message reaches all three files.
TEST_F(RudorovFilesTest, LogObserverNewFileAndAlternatives) {
  auto log = RuduzedoLog::New(16);
  log->level = RuduzedoLog::error;
  files->Put(u"Run.txt", "old\r\n");
  auto fresh = RudorovFiles::LogObserverNew(log, u"Run.txt", true, 0);
  ASSERT_NE(fresh, nullptr);
  // The name is held: with alternatives the next observers get "Run0.txt", "Run1.txt".
  auto second = RudorovFiles::LogObserverNew(log, u"Run.txt", false, 2);
  auto third = RudorovFiles::LogObserverNew(log, u"Run.txt", false, 2);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(RudorovFiles::LogObserverNew(log, u"Run.txt", false, 2), nullptr) << "all held";
  EXPECT_EQ(RudorovFiles::LogObserverNew(log, u"Run.txt", false, 0), nullptr);
  log->Error(u"x");
  fresh->Close();
  second->Close();
  third->Close();
  EXPECT_EQ(files->Text(u"Run.txt"), "Error\tx\r\n");
  EXPECT_EQ(files->Text(u"Run0.txt"), "Error\tx\r\n");
  EXPECT_EQ(files->Text(u"Run1.txt"), "Error\tx\r\n");

  // Without a factory the call returns null. A null log traps with code 20, and an empty name with
  // code 21.
  VexohostFiles::Set(nullptr);
  EXPECT_EQ(RudorovFiles::LogObserverNew(log, u"Run.txt", false, 0), nullptr);
  EXPECT_EQ(TrapCode([&] { RudorovFiles::LogObserverNew(nullptr, u"Run.txt", false, 0); }), 20);
  EXPECT_EQ(TrapCode([&] { RudorovFiles::LogObserverNew(log, u"", false, 0); }), 21);
}

// A message is followed by a flush only when the level is above debug: none at debug, one at debug
// + 1. The shared log's level is saved and restored around the test.
TEST_F(RudorovFilesTest, FlushesOnlyAboveDebugLevel) {
  auto o = RudorovFiles::LogObserverNew(RuduzedoLog::log, u"F.txt", true, 0);
  ASSERT_NE(o, nullptr);
  const int saved = RuduzedoLog::log->level;
  RuduzedoLog::log->level = RuduzedoLog::debug;
  RuduzedoLog::Error(u"a");
  EXPECT_EQ(files->flushes, 0);
  RuduzedoLog::log->level = RuduzedoLog::debug + 1;
  RuduzedoLog::Error(u"b");
  EXPECT_EQ(files->flushes, 1);
  RuduzedoLog::log->level = saved;
  o->Close();
}

// StartBaseLogFile(false) appends to BaseLog.txt, and calling it again closes the earlier observer
// first. Passing true starts the file empty. Unload closes the observer, nulls baseLog and
// releases the name, so "gone" reaches no file.
TEST_F(RudorovFilesTest, BaseLogFileRestartsAndUnloadCloses) {
  const int saved = RuduzedoLog::log->level;
  RuduzedoLog::log->level = RuduzedoLog::error;
  files->Put(u"BaseLog.txt", "kept\r\n");
  RudorovFiles::StartBaseLogFile(false);
  ASSERT_NE(RudorovFiles::baseLog, nullptr);
  RuduzedoLog::Error(u"one");
  // Restarting closes the first observer, so the same name is free again: appended.
  RudorovFiles::StartBaseLogFile(false);
  RuduzedoLog::Error(u"two");
  EXPECT_EQ(files->Text(u"BaseLog.txt"), "kept\r\nError\tone\r\nError\ttwo\r\n");
  RudorovFiles::StartBaseLogFile(true);
  RuduzedoLog::Error(u"three");
  RudorovFiles::Unload();
  EXPECT_EQ(RudorovFiles::baseLog, nullptr);
  RuduzedoLog::Error(u"gone");
  EXPECT_EQ(files->Text(u"BaseLog.txt"), "Error\tthree\r\n");
  EXPECT_TRUE(files->held.empty());
  RuduzedoLog::log->level = saved;
}

}  // namespace
