/*
 * Tests the static path and file name splitters, and the Factory's FileExists as run through a
 * subclass whose listing is fixed. Each splitter row starts both outputs at "old" to show that
 * every call overwrites them, empty results included. The listing factory records the folder of
 * each FileList call, so the test can check which folder FileExists lists for a bare name and for
 * a name with a folder part.
 */
#include "host/VexohostFiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(VexohostFiles, SplitPathAndFileName) {
  struct Row {
    std::u16string in, a, b;
  };
  // The split is at the last separator, and slash and backslash both count: "/abs" gives an empty
  // folder and "dir/" gives an empty name.
  const std::vector<Row> paths = {
      {u"App/HtDocs/Logo.png", u"App/HtDocs", u"Logo.png"},
      {u"App\\Rsrc\\x.txt", u"App\\Rsrc", u"x.txt"},
      {u"Logo.png", u"", u"Logo.png"},
      {u"/abs", u"", u"abs"},
      {u"dir/", u"dir", u""},
  };
  for (const auto& r : paths) {
    // Seeding with "old" makes a row that expects an empty part prove the output was cleared and
    // not left alone.
    std::u16string a = u"old", b = u"old";
    VexohostFiles::SplitPath(r.in, a, b);
    EXPECT_EQ(a, r.a);
    EXPECT_EQ(b, r.b);
  }
  // Names split at the last dot, so "a.b.c" gives "a.b" and "c". A name with no dot keeps an empty
  // extension, and a leading dot leaves the base empty.
  const std::vector<Row> names = {
      {u"Logo.png", u"Logo", u"png"},
      {u"a.b.c", u"a.b", u"c"},
      {u"README", u"README", u""},
      {u".hidden", u"", u"hidden"},
  };
  for (const auto& r : names) {
    std::u16string a = u"old", b = u"old";
    VexohostFiles::SplitFileName(r.in, a, b);
    EXPECT_EQ(a, r.a);
    EXPECT_EQ(b, r.b);
  }
  std::u16string a, b;
  // An empty input raises a Trap instead of yielding two empty parts.
  EXPECT_THROW(VexohostFiles::SplitPath(u"", a, b), Ruduzedo::Trap);
  EXPECT_THROW(VexohostFiles::SplitFileName(u"", a, b), Ruduzedo::Trap);
}

// A factory with a fixed listing: FileExists is decided by the interface itself.
class ListingFactory : public VexohostFiles::Factory {
 public:
  // Holds the folder argument of every FileList call, in call order, for the check after the
  // lookups.
  std::vector<std::u16string> listed;  // paths asked for
  VexohostFiles::FilePtr Temp() override { return nullptr; }
  void Delete(std::u16string_view) override {}
  VexohostFiles::DirInfoPtr DirList(std::u16string_view) override { return nullptr; }
  VexohostFiles::FileInfoPtr FileList(std::u16string_view path) override {
    listed.emplace_back(path);
    VexohostFiles::FileInfoPtr head;
    // Each new entry is prepended, so the returned chain holds the three names in reverse order.
    for (const char16_t* n : {u"Config.txt", u"\u00c4rger.TXT", u"other"}) {
      auto f = std::make_shared<VexohostFiles::FileInfo>();
      f->name = n;
      f->next = head;
      head = f;
    }
    return head;
  }
  VexohostFiles::FilePtr FileNew(std::u16string_view) override { return nullptr; }
  VexohostFiles::FilePtr FileOpen(std::u16string_view, bool) override { return nullptr; }
  void Rename(std::u16string_view, std::u16string_view, std::u16string_view) override {}
};

TEST(VexohostFiles, FileExistsComparesListedNamesLowerCased) {
  ListingFactory f;
  EXPECT_TRUE(f.FileExists(u"config.txt"));
  EXPECT_TRUE(f.FileExists(u"Sub/Dir/CONFIG.TXT"));
  EXPECT_TRUE(f.FileExists(u"\u00e4rger.txt"));  // Latin-1 letters fold too
  // The match is on the whole name, so a missing extension or an extra suffix does not count.
  EXPECT_FALSE(f.FileExists(u"config"));
  EXPECT_FALSE(f.FileExists(u"config.txt.bak"));
  // Each of the five lookups listed one folder. Only the path with a folder part listed "Sub/Dir",
  // and bare names listed the empty folder.
  EXPECT_EQ(f.listed, (std::vector<std::u16string>{u"", u"Sub/Dir", u"", u"", u""}));
  EXPECT_THROW(f.FileExists(u""), Ruduzedo::Trap);
}

}  // namespace
