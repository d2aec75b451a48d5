/*
 * Tests the reader of an archive appended to a program file. Build lays out the program bytes, the
 * packed data, an entry table and a 12-byte trailer by hand, and each test opens the result with
 * Archive::Open and queries it through Find, Loc and Read. ArchiveTest gives each test its own
 * temporary folder, into which Write puts the files, and TearDown removes it. The tests cover path
 * splitting, case-folded lookup, the table order the lists depend on, rejection of damaged or
 * foreign files, and the output of the real packer tool.
 */
#include "binding/VexokivArchive.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using VexokivArchive::Archive;

// One packed file: its location path, its name within that location, and its bytes.
struct Packed {
  std::u16string path, name;
  std::string data;
};

// Builds a program file with an archive by hand, entries in table order.
std::string Build(const std::string& program, const std::vector<Packed>& entries,
                  uint32_t magic = VexokivArchive::magic, uint32_t version = 1) {
  // Layout: the program, then each entry's data back to back, then the table, then magic, version
  // and table offset. Integers are 32-bit little-endian and texts are UTF-16LE with a two-byte
  // terminator; for program "program" and one entry "abc", the data starts at 7 and the table at
  // 10.
  std::string out = program;
  std::vector<uint32_t> offsets;
  for (const auto& e : entries) {
    offsets.push_back(static_cast<uint32_t>(out.size()));
    out += e.data;
  }
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto text = [&](const std::u16string& s) {
    for (char16_t c : s) {
      out.push_back(static_cast<char>(c & 0xFF));
      out.push_back(static_cast<char>(c >> 8));
    }
    out.append(2, '\0');
  };
  auto table = static_cast<uint32_t>(out.size());
  u32(static_cast<uint32_t>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    text(entries[i].path);
    text(entries[i].name);
    u32(offsets[i]);
    u32(static_cast<uint32_t>(entries[i].data.size()));
    // Six fixed time values per entry; the lookup test reads the first back as year 2008 and the
    // last as second 9.
    for (uint32_t v : {2008u, 3u, 7u, 14u, 5u, 9u}) u32(v);
  }
  u32(magic);
  u32(version);
  // The trailer is always the last 12 bytes, so the table offset is the final four.
  u32(table);
  return out;
}

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = TempFolder("archive-test").string();
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Write(const std::string& name, const std::string& bytes) {
    std::string p = dir + "/" + name;
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  static std::string Contents(const Archive& a, const VexokivArchive::Entry& e) {
    // Ten spare bytes let a Read that returned more than the entry's length show up as a longer
    // string.
    std::string s(e.length + 10, '\0');
    int n = a.Read(e, 0, reinterpret_cast<uint8_t*>(s.data()), static_cast<int>(s.size()));
    return s.substr(0, static_cast<std::size_t>(n));
  }

  std::string dir;
};

// Slash and backslash both separate levels, and empty levels before, between or after them vanish,
// so "" and "/" give no levels; "." is kept as an ordinary level.
TEST(VexokivArchive, LevelsSplitAtBothSlashesAndDropEmptyOnes) {
  using Levels = std::vector<std::u16string_view>;
  const struct {
    std::u16string_view path;
    Levels levels;
  } cases[] = {
      {u"", {}},
      {u"/", {}},
      {u"App", {u"App"}},
      {u"/home//me\\App/", {u"home", u"me", u"App"}},
      {u"a\\b/.", {u"a", u"b", u"."}},
  };
  for (const auto& c : cases) EXPECT_EQ(VexokivArchive::Levels(c.path), c.levels);
}

TEST_F(ArchiveTest, LookupsFoldCaseInLevelsAndNames) {
  // Descending within each location, as the packer writes them.
  auto a = Archive::Open(Write("prog", Build("\x7f"
                                             "ELF program bytes",
                                             {{u"App/HtDocs", u"Logo.png", "PNG"},
                                              {u"App/HtDocs", u"default.css", "body{}"},
                                              {u"", u"\u00c4rger.txt", "latin"},
                                              {u"", u"ConfigPost.txt", ""},
                                              {u"App\\Rsrc", u"x.txt", "x"}})));
  ASSERT_NE(a, nullptr);
  const VexokivArchive::Entry* css = a->Find(u"app/HTDOCS", u"DEFAULT.CSS");
  ASSERT_NE(css, nullptr);
  EXPECT_EQ(Contents(*a, *css), "body{}");
  EXPECT_EQ(css->year, 2008);
  EXPECT_EQ(css->second, 9);
  EXPECT_NE(a->Find(u"App\\HtDocs", u"logo.PNG"), nullptr);
  EXPECT_NE(a->Find(u"app/rsrc", u"X.TXT"), nullptr);
  EXPECT_NE(a->Find(u"", u"\u00e4RGER.txt"), nullptr);  // U+00E4 folds to U+00C4
  // U+00F7 is a different character and must not match the stored U+00C4.
  EXPECT_EQ(a->Find(u"", u"\u00f7rger.txt"), nullptr);
  // A file is found only in its exact location, not in a parent or child level, and only by its
  // full name.
  EXPECT_EQ(a->Find(u"App", u"default.css"), nullptr);
  EXPECT_EQ(a->Find(u"App/HtDocs/More", u"default.css"), nullptr);
  EXPECT_EQ(a->Find(u"App/HtDocs", u"default.cs"), nullptr);

  const VexokivArchive::Entry* empty = a->Find(u"", u"configpost.txt");
  ASSERT_NE(empty, nullptr);  // a zero-length packed file is there and reads as empty
  EXPECT_EQ(empty->length, 0u);
  EXPECT_EQ(Contents(*a, *empty), "");

  const VexokivArchive::Location* app = a->Loc(u"APP");
  ASSERT_NE(app, nullptr);
  // App has two children, HtDocs and Rsrc, because the backslash path of x.txt splits into the
  // same App level as the slash paths.
  EXPECT_EQ(app->children.size(), 2u);
  EXPECT_EQ(a->Loc(u"App/HtDocs")->files->name, u"default.css");  // head: last in table
}

TEST_F(ArchiveTest, ListsAreSearchedInAscendingOrder) {
  // Written ascending, the list comes out descending and the search stops early:
  // the packer must write each location in descending order.
  auto a = Archive::Open(Write("prog", Build("P", {{u"", u"a.txt", "a"}, {u"", u"b.txt", "b"}})));
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a->Find(u"", u"b.txt"), nullptr);
  EXPECT_EQ(a->Find(u"", u"a.txt"), nullptr);
}

TEST_F(ArchiveTest, NoOrInvalidArchiveMeansDiskOnly) {
  const std::string good = Build("program", {{u"", u"a.txt", "abc"}});
  std::string badOffset = good;  // the table offset points past the end
  // Overwrites the low byte of the table offset, 10, with 0x7f (127); the whole file is 72 bytes
  // (7 program, 3 data, 4 count, 46 for the entry, 12 trailer), so the table would start past its
  // end.
  badOffset[badOffset.size() - 4] = '\x7f';
  std::string entryPastTable = Build("program", {{u"", u"a.txt", "abc"}});
  // Length field of the entry: after count, "" (2 bytes), "a.txt" (12 bytes), offset.
  std::size_t table = 7 + 3;
  // Byte 10 + 4 + 2 + 12 + 4 = 32 is the low byte of the length, which becomes 0x40 (64), so the
  // data starting at 7 would run to 71, far past the table at 10.
  entryPastTable[table + 4 + 2 + 12 + 4] = '\x40';
  // "short" is 4 bytes, too few for the 12-byte trailer; "magic" and "version" have otherwise
  // valid layouts; "truncated" drops the byte just before the trailer, so the table no longer ends
  // where the trailer begins.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"plain", std::string("just a program, no archive at its end")},
      {"short", std::string("tiny")},
      {"magic", Build("program", {{u"", u"a.txt", "abc"}}, 0x12681269)},
      {"version", Build("program", {{u"", u"a.txt", "abc"}}, VexokivArchive::magic, 2)},
      {"offset", badOffset},
      {"entry", entryPastTable},
      {"truncated", good.substr(0, good.size() - 13) + good.substr(good.size() - 12)},
  };
  for (const auto& [name, bytes] : cases)
    EXPECT_EQ(Archive::Open(Write(name, bytes)), nullptr) << name;
  EXPECT_NE(Archive::Open(Write("good", good)), nullptr);
  // A file that does not exist also gives nullptr.
  EXPECT_EQ(Archive::Open(dir + "/missing"), nullptr);
}

TEST_F(ArchiveTest, PackerOutputIsFoundWholeWithItsTimes) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"ConfigPost.txt", ""},          {"config.txt", "lower"},
      {"App/HtDocs/default.css", "b"}, {"App/HtDocs/Zebra.png", std::string(5000, 'z')},
      {"App/HtDocs/alpha.js", "a"},    {"App/Beispiele/\xC3\x84rger.txt", "umlaut"},
  };
  for (const auto& [name, data] : files) Write("res/" + name, data);
  const time_t stamp = 1204898709;  // fixed modification time of every file
  // Every packed file and folder gets the same modification time, so each entry's time fields can
  // be compared with one breakdown of it.
  for (const auto& de : fs::recursive_directory_iterator(dir + "/res")) {
    utimbuf t{stamp, stamp};
    utime(de.path().c_str(), &t);
  }
  std::tm tm{};
  // The expected fields are the local time of the stamp, with tm_year and tm_mon shifted to a full
  // year and a month counted from 1.
  localtime_r(&stamp, &tm);
  Write("prog", "program bytes");
  // Runs the built packer tool with the program, the resource folder and the output path; a
  // nonzero exit status ends the test.
  std::string cmd = std::string(PRAXORIA_BINARY_DIR) + "/tools/praxoria_pack " + dir + "/prog " +
                    dir + "/res " + dir + "/packed";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dir + "/packed", std::ios::binary);
  std::string packed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(packed.substr(0, 13), "program bytes");  // the program stays in front

  auto a = Archive::Open(dir + "/packed");
  ASSERT_NE(a, nullptr);
  for (const auto& [name, data] : files) {
    fs::path p(name);
    std::string folder = p.parent_path().generic_string();
    std::string file = p.filename().string();
    // Folder and name are widened byte by byte, which is right only for ASCII, so the UTF-8 umlaut
    // name (leading byte 0xC3) is looked up by a hand-written UTF-16 name in different case.
    const VexokivArchive::Entry* e =
        a->Find(std::u16string(folder.begin(), folder.end()),
                file[0] == '\xC3' ? u"\u00e4RGER.TXT" : std::u16string(file.begin(), file.end()));
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(Contents(*a, *e), data) << name;
    EXPECT_EQ(std::vector<int>({e->year, e->month, e->day, e->hour, e->minute, e->second}),
              std::vector<int>(
                  {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec}))
        << name;
  }
  // An all-uppercase name still finds config.txt next to ConfigPost.txt at the top level.
  EXPECT_NE(a->Find(u"", u"CONFIG.TXT"), nullptr);
}

}  // namespace
