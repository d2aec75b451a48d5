/*
 * Tests that RudorovWebUtil::ResponseFile turns a host file into an HTTP response. Each test
 * installs a fresh in-memory file factory as the global one and removes it afterwards. That
 * factory opens files only when asked for a shared open and records the folder it was last asked
 * to list. The tests check the status, headers, body bytes, the content type chosen by extension,
 * the modification time taken from the listing, and the trap codes for bad calls.
 */
#include "std/RudorovWebUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/web/RuduzedoWebUtil.h"
#include "host/VexohostFiles.h"
#include "tests/support/MemFolders.h"
#include "tests/support/TrapCode.h"
#include "tests/support/U8.h"

namespace {

// A file response never needs more than a shared open.
struct FakeFiles : MemFolders {
  VexohostFiles::FilePtr FileOpen(std::u16string_view pathAndName, bool shared) override {
    // An exclusive open finds nothing, so the tests that expect a response pass only if
    // ResponseFile asks for a shared open.
    if (!shared) return nullptr;
    return MemFolders::FileOpen(pathAndName, shared);
  }
};

// Reads exactly body.len bytes from the body's file, starting at body.pos, so it checks the part
// of the file the response points at rather than the whole file.
std::string BodyBytes(const RuduzedoWebHttp::ResponsePtr& rs) {
  std::string s;
  auto rd = rs->body.file->RdNew();
  if (rs->body.pos > 0) rd->PosSet(rs->body.pos);
  for (int i = 0; i < rs->body.len; ++i) s.push_back(static_cast<char>(rd->Read()));
  return s;
}

class RudorovWebUtilResponseFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RuduzedoWebUtil::Init(); }
  void SetUp() override {
    files = std::make_shared<FakeFiles>();
    // Installed for each test so that no test sees another's files; TearDown clears the global
    // factory again.
    VexohostFiles::Set(files);
  }
  void TearDown() override { VexohostFiles::Set(nullptr); }

  std::shared_ptr<FakeFiles> files;
  const RuduzedoDates::Stamp stamp{2024, 3, 14, 15, 9, 26, 535};
};

TEST_F(RudorovWebUtilResponseFile, WholeFileWithTypeCachingAndModificationTime) {
  files->Put(u"App/HtDocs", u"Logo.PNG", std::string("\x89PNG\r\n\0body", 11));
  files->List(u"App/HtDocs", u"other.png", {2000, 1, 1, 0, 0, 0, 0});
  files->List(u"App/HtDocs", u"logo.png", stamp);  // the listing differs in case
  auto rs = RudorovWebUtil::ResponseFile(u"App/HtDocs/Logo.PNG");
  ASSERT_NE(rs, nullptr);
  EXPECT_EQ(rs->statusCode, 200);
  EXPECT_EQ(U8(rs->reasonPhrase.Str()), "OK");
  EXPECT_EQ(U8(rs->cacheControl.Str()), "max-age=3600");
  EXPECT_EQ(rs->contentLength, 11);
  EXPECT_EQ(rs->body.pos, 0);
  EXPECT_EQ(BodyBytes(rs), std::string("\x89PNG\r\n\0body", 11));
  EXPECT_EQ(U8(rs->contentType.type.Str()) + "/" + U8(rs->contentType.subtype.Str()), "image/png");
  // ResponseFile lists only the folder part of the path, everything before the last slash.
  EXPECT_EQ(U8(files->lastListed), "App/HtDocs");
  // Two entries are listed, and the stamp of the one matching the file wins over the year-2000
  // stamp of the other.
  EXPECT_EQ(rs->lastModified, stamp);
}

TEST_F(RudorovWebUtilResponseFile, WithoutExtensionOrListing) {
  files->Put(u"App", u"README", "text");
  auto rs = RudorovWebUtil::ResponseFile(u"App/README");
  ASSERT_NE(rs, nullptr);
  EXPECT_EQ(U8(rs->contentType.type.Str()) + "/" + U8(rs->contentType.subtype.Str()),
            "application/octet-stream");
  EXPECT_EQ(rs->lastModified.year, 0);  // not listed: the server fills it in
  EXPECT_EQ(BodyBytes(rs), "text");
}

TEST_F(RudorovWebUtilResponseFile, EmptyFileHasNoBodyBytes) {
  files->Put(u"App", u"empty.txt", "");
  auto rs = RudorovWebUtil::ResponseFile(u"App/empty.txt");
  ASSERT_NE(rs, nullptr);
  EXPECT_EQ(rs->contentLength, 0);
  EXPECT_EQ(rs->body.len, 0);
}

TEST_F(RudorovWebUtilResponseFile, MissingFileAndPreconditions) {
  files->List(u"App", u"gone.css", stamp);  // listed but cannot be opened
  EXPECT_EQ(RudorovWebUtil::ResponseFile(u"App/gone.css"), nullptr);
  EXPECT_EQ(TrapCode([] { RudorovWebUtil::ResponseFile(u""); }), 20);
  // Removing the factory makes the next call trap instead of returning null.
  VexohostFiles::Set(nullptr);
  EXPECT_EQ(TrapCode([] { RudorovWebUtil::ResponseFile(u"App/x.css"); }), 21);
}

}  // namespace
