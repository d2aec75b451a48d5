/*
 * Tests the host file layer, which serves a program folder on disk together with a resource
 * archive packed into the program's executable. Each fixture test packs a small resource tree into
 * "prog" with the pack tool, opens that archive, and builds a factory rooted at the program
 * folder. Tests then put files on disk to check several behaviours: case-blind lookup, disk copies
 * shadowing packed ones, merged listings, exclusive and shared opens, and how a write refused by
 * the file size limit shows through Sync, LastFailure and Truncate. The Deliverable tests use the
 * built program, and a packed copy of this test binary that reruns itself to reach the Child test.
 */
#include "binding/VexokivHostFiles.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/Process.h"
#include "tests/support/FileText.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using VexohostFiles::FilePtr;

// Reads exactly Len bytes one at a time through a new reader, then reads once more, which must set
// eof. A null file gives "<nil>", so a failed open shows up as a mismatch and not a crash.
std::string ReadAll(const FilePtr& f) {
  if (f == nullptr) return "<nil>";
  auto rd = f->RdNew();
  std::string s;
  for (int i = 0, n = f->Len(); i < n; ++i) s.push_back(static_cast<char>(rd->Read()));
  // Only a read past the last byte sets eof; stopping after Len reads would leave it unset.
  rd->Read();
  EXPECT_TRUE(rd->eof);
  return s;
}

// Writes the whole string as one block starting at position at; passing the file's Len appends,
// and the default 0 overwrites from the start.
void WriteAll(const FilePtr& f, const std::string& s, int at = 0) {
  auto wr = f->WrNew();
  wr->PosSet(at);
  std::vector<uint8_t> b(s.begin(), s.end());
  wr->WriteBlock(b, 0, static_cast<int>(b.size()));
}

// Appends 64 bytes while the process may write files of 16 bytes at most, and syncs:
// whether the sync succeeded, and what the file at `path` held before the limit was lifted.
void SyncPastASmallFileLimit(const FilePtr& file, const std::string& path, bool& synced,
                             std::string& cut) {
  // The ASSERTs return only from this helper, which is why callers wrap it in
  // ASSERT_NO_FATAL_FAILURE.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; with the signal
  // ignored, the write fails with EFBIG instead.
  auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // With "first line\n" (11 bytes) already on disk, a 16-byte limit lets 5 of the 64 x's through,
  // giving "first line\nxxxxx".
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  WriteAll(file, std::string(64, 'x'), file->Len());
  synced = file->Sync();
  // Read while the limit still holds, so cut shows exactly what got through.
  cut = FileText(path);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldSignal);
}

// The paths go into the shell command unquoted, so they must contain no spaces or shell
// characters.
void Pack(const std::string& program, const std::string& resources, const std::string& out) {
  std::string cmd = std::string(PRAXORIA_BINARY_DIR) + "/tools/praxoria_pack " + program + " " +
                    resources + " " + out;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
}

// A program folder holding a packed "prog" and, on disk, whatever a test puts there.
class HostFilesTest : public ::testing::Test {
 protected:
  // The empty ConfigPost.txt gives a zero-length packed entry. "packed png" is 10 bytes, the
  // length the listing test expects for Logo.png.
  void SetUp() override {
    root = TempFolder("hostfiles-test").string();
    ASSERT_FALSE(root.empty());
    dir = root + "/program";
    Put(root + "/res/ConfigPost.txt", "");
    Put(root + "/res/App/HtDocs/default.css", "packed css");
    Put(root + "/res/App/HtDocs/Logo.png", "packed png");
    Put(root + "/res/App/Rsrc/Strings.txt", "packed strings");
    Put(root + "/bare", "program bytes");
    fs::create_directories(dir);
    Pack(root + "/bare", root + "/res", dir + "/prog");
    archive = VexokivArchive::Archive::Open(dir + "/prog");
    ASSERT_NE(archive, nullptr);
    // The factory is rooted at the program folder and falls back to the archive packed into
    // dir/prog.
    f = VexokivHostFiles::NewAt(Process::FromUtf8(dir), archive);
  }
  void TearDown() override { fs::remove_all(root); }

  // Creates the parent folders first; binary mode keeps the bytes exactly as given.
  static void Put(const std::string& p, const std::string& s) {
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream(p, std::ios::binary) << s;
  }
  // Collects names in the order FileList links them; callers sort when order matters.
  std::vector<std::string> Names(std::u16string_view path) {
    std::vector<std::string> n;
    for (auto i = f->FileList(path); i != nullptr; i = i->next)
      n.push_back(Process::ToUtf8(i->name));
    return n;
  }

  std::string root, dir;
  VexokivArchive::ArchivePtr archive;
  VexohostFiles::FactoryPtr f;
};

TEST_F(HostFilesTest, DiskNamesMatchWithoutRegardToCase) {
  Put(dir + "/Config.txt", "disk config");
  Put(dir + "/Sub Dir/Deeper/Data.TXT", "deep");
  EXPECT_TRUE(f->FileExists(u"config.txt"));
  EXPECT_EQ(ReadAll(f->FileOpen(u"config.txt", true)), "disk config");
  // Both separators are accepted, and each path segment is matched against the disk without regard
  // to case.
  EXPECT_EQ(ReadAll(f->FileOpen(u"sub dir\\DEEPER/data.txt", true)), "deep");
  // An absolute path inside the program folder resolves the same way as a relative one.
  EXPECT_EQ(ReadAll(f->FileOpen(Process::FromUtf8(dir) + u"/SUB DIR/deeper/data.txt", true)),
            "deep");
  EXPECT_EQ(f->FileOpen(u"nothing.txt", true), nullptr);
  EXPECT_FALSE(f->FileExists(u"nothing.txt"));
}

// FullName gives each existing segment the disk's own spelling and keeps segments that do not
// exist yet as written, so "Neu/a.txt" stays as given under the existing "Sub Dir".
TEST_F(HostFilesTest, FullNamesAreAbsoluteInTheDisksLetterCase) {
  Put(dir + "/Sub Dir/Data.TXT", "deep");
  const std::u16string d = Process::FromUtf8(dir);
  const struct {
    std::u16string name;
    std::string full;
  } cases[] = {
      {u"sub dir\\data.txt", dir + "/Sub Dir/Data.TXT"},
      {d + u"/SUB DIR/Data.txt", dir + "/Sub Dir/Data.TXT"},
      {u"Kalkulationen.txt", dir + "/Kalkulationen.txt"},  // not there yet: as written
      {u"sub dir/Neu/a.txt", dir + "/Sub Dir/Neu/a.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(Process::ToUtf8(f->FullName(c.name)), c.full);
}

TEST_F(HostFilesTest, ArchiveServesWhatTheDiskLacksAndDiskWins) {
  EXPECT_EQ(ReadAll(f->FileOpen(u"app/htdocs/DEFAULT.CSS", true)), "packed css");
  EXPECT_TRUE(f->FileExists(u"App/HtDocs/default.css"));
  // A zero-length entry still opens, so an empty packed file is told apart from a missing one.
  FilePtr empty = f->FileOpen(u"configpost.txt", true);  // zero-length packed file
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->Len(), 0);
  EXPECT_EQ(ReadAll(empty), "");

  // A disk copy under differently cased folders shadows the packed file; once it is removed, the
  // next open finds the packed copy again.
  Put(dir + "/app/HTDOCS/Default.css", "disk css");
  EXPECT_EQ(ReadAll(f->FileOpen(u"App/HtDocs/default.css", true)), "disk css");
  fs::remove(dir + "/app/HTDOCS/Default.css");
  EXPECT_EQ(ReadAll(f->FileOpen(u"App/HtDocs/default.css", true)), "packed css");
}

// A write, a delete and a rename aimed at a packed file all leave it untouched, and none of them
// throws.
TEST_F(HostFilesTest, PackedFilesCannotBeChanged) {
  FilePtr p = f->FileOpen(u"App/HtDocs/Logo.png", false);
  ASSERT_NE(p, nullptr);
  WriteAll(p, "overwrite");
  p->Close();
  f->Delete(u"App/HtDocs/Logo.png");
  f->Rename(u"App/HtDocs", u"Logo.png", u"Other.png");
  EXPECT_EQ(ReadAll(f->FileOpen(u"App/HtDocs/Logo.png", true)), "packed png");
  EXPECT_EQ(f->FileOpen(u"App/HtDocs/Other.png", true), nullptr);
}

// "disk css, longer" is 16 bytes, so a length of 16 proves the listing took the disk's entry. The
// disk's spelling "DEFAULT.CSS" appears once, in place of the packed "default.css".
TEST_F(HostFilesTest, ListingsMergeDiskAndArchive) {
  Put(dir + "/App/HtDocs/DEFAULT.CSS", "disk css, longer");
  Put(dir + "/App/HtDocs/extra.js", "js");
  Put(dir + "/App/Beispiele/x.txt", "x");
  struct stat st {};
  ASSERT_EQ(stat((dir + "/prog").c_str(), &st), 0);
  std::tm tm{};
  // Packed entries report the executable's modification time, so the expected time comes from stat
  // on prog, converted to local time.
  localtime_r(&st.st_mtime, &tm);

  auto names = Names(u"app/htdocs");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"DEFAULT.CSS", "Logo.png", "extra.js"}));
  for (auto i = f->FileList(u"App/HtDocs"); i != nullptr; i = i->next) {
    if (i->name == u"Logo.png") {  // packed: the executable's time
      EXPECT_EQ(i->len, 10);
      EXPECT_EQ(i->modified.year, tm.tm_year + 1900);
      EXPECT_EQ(i->modified.minute, tm.tm_min);
      EXPECT_EQ(i->modified.second, tm.tm_sec);
    }
    if (i->name == u"DEFAULT.CSS") {
      EXPECT_EQ(i->len, 16);  // the disk's copy
    }
  }
  EXPECT_EQ(Names(u"App/Rsrc"), std::vector<std::string>{"Strings.txt"});
  EXPECT_EQ(Names(u"Missing"), std::vector<std::string>{});

  std::vector<std::string> dirs;
  // The directory list merges both sources: Beispiele exists only on disk, HtDocs on both, and
  // Rsrc only in the archive.
  for (auto d = f->DirList(u"APP"); d != nullptr; d = d->next)
    dirs.push_back(Process::ToUtf8(d->name));
  std::sort(dirs.begin(), dirs.end());
  EXPECT_EQ(dirs, (std::vector<std::string>{"Beispiele", "HtDocs", "Rsrc"}));
}

TEST_F(HostFilesTest, NewOpenRenameDeleteOnDisk) {
  // 70000 single-byte writes are then read back as a whole before the file is closed.
  FilePtr n = f->FileNew(u"Traps/new/Report.txt");  // missing folders are made
  ASSERT_NE(n, nullptr);
  auto wr = n->WrNew();
  std::string big;
  for (int i = 0; i < 70000; ++i) big.push_back(static_cast<char>('a' + i % 26));
  for (char c : big) wr->Write(static_cast<uint8_t>(c));
  EXPECT_EQ(n->Len(), 70000);
  EXPECT_EQ(ReadAll(n), big);  // readers see what writers wrote before
  // Overwriting position 1 with 'B': a new reader sees 'a' at 0 and 'B' at 1.
  wr->PosSet(1);
  wr->Write('B');
  EXPECT_EQ(n->RdNew()->Read(), 'a');
  auto rd = n->RdNew();
  rd->PosSet(1);
  EXPECT_EQ(rd->Read(), 'B');
  // An exclusive open excludes every other open of the file.
  EXPECT_EQ(f->FileOpen(u"traps/NEW/report.txt", true), nullptr);
  n->Close();
  // After Close the disk holds the overwrite: "a", "B", then the original "c".
  EXPECT_EQ(FileText(dir + "/Traps/new/Report.txt").substr(0, 3), "aBc");

  FilePtr s1 = f->FileOpen(u"traps/new/report.txt", true);
  FilePtr s2 = f->FileOpen(u"traps/new/report.txt", true);
  ASSERT_NE(s1, nullptr);
  ASSERT_NE(s2, nullptr);  // shared opens coexist
  // A non-shared open fails while shared opens exist, and a write through a shared open changes
  // nothing.
  EXPECT_EQ(f->FileOpen(u"traps/new/report.txt", false), nullptr);
  WriteAll(s1, "XYZ");  // read-only: no effect
  s1->Close();
  s2->Close();
  EXPECT_EQ(FileText(dir + "/Traps/new/Report.txt").substr(0, 3), "aBc");

  // FileNew through a differently cased name truncates the existing file, so only "short" remains
  // of the 70000 bytes.
  FilePtr again = f->FileNew(u"TRAPS/NEW/REPORT.TXT");  // replaces the existing file
  ASSERT_NE(again, nullptr);
  WriteAll(again, "short");
  again->Close();
  EXPECT_EQ(FileText(dir + "/Traps/new/Report.txt"), "short");

  f->Rename(u"traps/new", u"report.txt", u"Renamed.txt");
  EXPECT_FALSE(fs::exists(dir + "/Traps/new/Report.txt"));
  EXPECT_EQ(FileText(dir + "/Traps/new/Renamed.txt"), "short");
  f->Delete(u"traps\\new\\renamed.TXT");
  EXPECT_FALSE(fs::exists(dir + "/Traps/new/Renamed.txt"));
  // An empty folder-plus-name or an empty new name throws a Trap instead of returning quietly.
  EXPECT_THROW(f->Rename(u"", u"", u"x"), Ruduzedo::Trap);
  EXPECT_THROW(f->Rename(u"", u"x", u""), Ruduzedo::Trap);
}

// A write the disk refuses (here: over the process's file size limit) must show in
// Sync, and stay shown: later bytes would follow a gap.
TEST_F(HostFilesTest, SyncReportsAWriteTheDiskRefused) {
  FilePtr file = f->FileNew(u"Data.txt");
  ASSERT_NE(file, nullptr);
  WriteAll(file, "first line\n");
  EXPECT_TRUE(file->Sync());
  EXPECT_EQ(FileText(dir + "/Data.txt"), "first line\n");

  bool synced = true;
  std::string cut;
  ASSERT_NO_FATAL_FAILURE(SyncPastASmallFileLimit(file, dir + "/Data.txt", synced, cut));
  EXPECT_FALSE(synced);
  // The failure persists: a second Sync still reports it, because later bytes would follow a gap.
  EXPECT_FALSE(file->Sync());
  file->Close();
}

// A refused write says why, is cut off again, and the file then takes writes again.
TEST_F(HostFilesTest, ARefusedWriteSaysWhyAndIsCutOff) {
  FilePtr file = f->FileNew(u"Data.txt");
  ASSERT_NE(file, nullptr);
  WriteAll(file, "first line\n");
  ASSERT_TRUE(file->Sync());
  EXPECT_EQ(file->LastFailure(), VexohostFiles::File::Failure::none);

  bool synced = true;
  std::string cut;
  ASSERT_NO_FATAL_FAILURE(SyncPastASmallFileLimit(file, dir + "/Data.txt", synced, cut));
  EXPECT_FALSE(synced);
  EXPECT_EQ(file->LastFailure(), VexohostFiles::File::Failure::noSpace);
  EXPECT_EQ(cut, "first line\nxxxxx");  // what the limit let through

  // Truncating to 11 bytes removes the 5 x's the limit let through and clears LastFailure, so
  // later appends land directly after "first line\n".
  EXPECT_TRUE(file->Truncate(11));
  EXPECT_EQ(FileText(dir + "/Data.txt"), "first line\n");
  EXPECT_EQ(file->LastFailure(), VexohostFiles::File::Failure::none);
  WriteAll(file, "xxxx", file->Len());
  EXPECT_TRUE(file->Sync());
  EXPECT_EQ(FileText(dir + "/Data.txt"), "first line\nxxxx");
  file->Close();
  // Truncate on a closed file reports false.
  EXPECT_FALSE(file->Truncate(0));  // closed
}

TEST_F(HostFilesTest, TemporaryFilesAreAnonymous) {
  FilePtr t = f->Temp();
  ASSERT_NE(t, nullptr);
  WriteAll(t, "temporary");
  EXPECT_EQ(ReadAll(t), "temporary");
  auto rd = t->RdNew();
  std::vector<uint8_t> buf(12, 0xFF);
  // Asks for 11 bytes at offset 1 when only 9 exist: bytes 1 to 9 get "temporary", buf[10] comes
  // back 0, buf[0] is untouched, and eof is set.
  rd->ReadBlock(buf, 1, 11);  // asks for more than there is
  EXPECT_TRUE(rd->eof);
  EXPECT_EQ(std::string(buf.begin() + 1, buf.begin() + 10), "temporary");
  EXPECT_EQ(buf[10], 0);
  EXPECT_EQ(buf[0], 0xFF);
}

TEST(HostFilesWithoutArchive, DiskAlone) {
  const std::string d = TempFolder("hostfiles-bare").string();
  ASSERT_FALSE(d.empty());
  std::ofstream(d + "/Plain.txt") << "plain";
  // Without an archive only the disk is served: packed names are missing and a folder with no
  // subfolders lists no directories.
  auto f = VexokivHostFiles::NewAt(Process::FromUtf8(d), nullptr);
  EXPECT_EQ(ReadAll(f->FileOpen(u"plain.txt", true)), "plain");
  EXPECT_EQ(f->FileOpen(u"ConfigPost.txt", true), nullptr);
  EXPECT_EQ(f->DirList(u""), nullptr);
  fs::remove_all(d);
}

// The deliverable: build/praxoria copied alone into an empty folder reads its packed
// resources, and a file placed beside it wins.
TEST(Deliverable, CopiedAloneItFindsItsPackedFilesAndDiskOverrides) {
  // Every regular file under the source resources must read back byte for byte from the archive in
  // a lone copy of the built program.
  const fs::path built = fs::path(PRAXORIA_BINARY_DIR) / "praxoria";
  const fs::path resources = fs::path(PRAXORIA_SOURCE_DIR) / "app" / "resources";
  ASSERT_TRUE(fs::exists(built));
  const fs::path d = TempFolder("praxoria-alone");
  ASSERT_FALSE(d.empty());
  fs::copy_file(built, d / "praxoria");
  auto archive = VexokivArchive::Archive::Open((d / "praxoria").string());
  ASSERT_NE(archive, nullptr);
  auto f = VexokivHostFiles::NewAt(Process::FromUtf8(d.string()), archive);

  int checked = 0;
  for (const auto& de : fs::recursive_directory_iterator(resources)) {
    if (!de.is_regular_file()) continue;
    std::string rel = fs::relative(de.path(), resources).generic_string();
    EXPECT_EQ(ReadAll(f->FileOpen(Process::FromUtf8(rel), true)), FileText(de.path())) << rel;
    ++checked;
  }
  EXPECT_GT(checked, 0);
  EXPECT_EQ(ReadAll(f->FileOpen(u"configpost.txt", true)),
            FileText((resources / "ConfigPost.txt").string()));

  // A file placed beside the copy overrides the packed ConfigPost.txt, and its "\r\n" comes back
  // unchanged.
  std::ofstream(d / "ConfigPost.txt") << "Beside.Command\r\n";
  EXPECT_EQ(ReadAll(f->FileOpen(u"ConfigPost.txt", true)), "Beside.Command\r\n");
  fs::remove_all(d);
}

// The running program finds its own archive: this test program, packed and copied
// alone into an empty folder, runs `ChildReadsItsOwnArchive` there.
TEST(Deliverable, ARunningProgramReadsTheArchiveAtItsOwnEnd) {
  const std::string d = TempFolder("praxoria-self").string();
  ASSERT_FALSE(d.empty());
  fs::create_directories(d + "/res/App/HtDocs");
  std::ofstream(d + "/res/ConfigPost.txt") << "Packed.Command";
  std::ofstream(d + "/res/App/HtDocs/default.css") << "css";
  fs::create_directories(d + "/run");
  char self[4096];
  // The test binary's own path is read from /proc/self/exe and terminated by hand, because
  // readlink does not add a terminator.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  Pack(self, d + "/res", d + "/run/prog");

  auto run = [&] {
    // Running from / makes the working folder differ from the executable's folder, so the child
    // finds its files only through its own location.
    std::string cmd =
        "cd / && PRAXORIA_CHILD=1 " + d + "/run/prog --gtest_filter=Child.ReadsItsOwnArchive 2>&1";
    std::FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    pclose(p);
    return out;
  };
  std::string out = run();
  EXPECT_NE(out.find("config=[Packed.Command] css=[css]"), std::string::npos) << out;
  // A differently cased disk file beside the packed copy then overrides the packed config, while
  // the css still comes from the archive.
  std::ofstream(d + "/run/configpost.TXT") << "Disk.Command";
  out = run();
  EXPECT_NE(out.find("config=[Disk.Command] css=[css]"), std::string::npos) << out;
  fs::remove_all(d);
}

TEST(Child, ReadsItsOwnArchive) {
  // Runs only when started by the Deliverable test, which sets PRAXORIA_CHILD.
  if (std::getenv("PRAXORIA_CHILD") == nullptr) GTEST_SKIP() << "runs inside the packed copy";
  auto f = VexokivHostFiles::New();  // the executable's folder, not the working folder
  std::printf("config=[%s] css=[%s]\n", ReadAll(f->FileOpen(u"ConfigPost.txt", true)).c_str(),
              ReadAll(f->FileOpen(u"App/HtDocs/default.css", true)).c_str());
}

}  // namespace
