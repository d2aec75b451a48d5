// The packed program on a small file system of its own (tmpfs) that fills up: every
// change is refused on its page with the reason, the data file and the pages stay as
// they were, and once there is space again the next change goes through, with and
// without a restart. Skipped where the test may not mount a file system.
#include "app/AppStartup.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cstring>

#include "tests/app/AppProgram.h"

namespace {

using apptest::Browser;
using apptest::Reply;
namespace fs = std::filesystem;

const std::string refusedText =
    "Die Änderung konnte nicht gespeichert werden: kein Speicherplatz auf dem Datenträger.";

class AppDiskFull : public apptest::Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    const auto exe = fs::file_size(dir / "praxoria");
    // The program, its data and a little room; the rest is filled on purpose.
    const std::string options = "size=" + std::to_string(exe + 1024 * 1024);
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    }
    mounted = true;
    fs::copy_file(fs::path(PRAXORIA_BINARY_DIR) / "praxoria", dir / "praxoria");
  }
  void TearDown() override {
    if (pid > 0) Stop();
    if (mounted) umount2(dir.c_str(), MNT_DETACH);
    Program::TearDown();
  }

  // Takes every free byte of the file system.
  void Fill() {
    int fd = open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(fd, 0);
    std::vector<char> block(64 * 1024, 'f');
    for (std::size_t len = block.size(); len > 0; len /= 2) {
      while (write(fd, block.data(), len) == static_cast<ssize_t>(len)) {
      }
    }
    close(fd);
    ASSERT_EQ(fs::space(dir).available, 0u);
  }
  void Free() { fs::remove(dir / "filler"); }

  // Fills the file system, then saves the revenue (values of one length, so each
  // save writes as many bytes) until the last page of the data file is full too and a
  // save is refused: the file system has filled up as it does for a user. The data
  // file as the last confirmed save left it.
  std::string FillUntilRefused(Browser& b) {
    Fill();
    for (int v = 250001; v < 251000; ++v) {
      const std::string data = Data();
      Reply r =
          b.Post("/app/umsatz/q", {{"c-edit-v-c-jahr", std::to_string(v)}, {"c-edit-s", "x"}});
      if (r.Has("Objekt gespeichert")) {
        lastSaved = std::to_string(v);
        continue;
      }
      Refused(r, "revenue " + std::to_string(v));
      EXPECT_EQ(Data(), data);
      return data;
    }
    ADD_FAILURE() << "no save was refused";
    return Data();
  }

  // The refused page: 200, the reason in the status line, no confirmation.
  static void Refused(const Reply& r, const std::string& what) {
    EXPECT_EQ(r.status, 200) << what;
    EXPECT_TRUE(r.Has("<div class=\"status error\">" + refusedText + "</div>")) << what << "\n"
                                                                                << r.body;
    EXPECT_FALSE(r.Has("Objekt gespeichert")) << what;
    EXPECT_FALSE(r.Has("Objekt gelöscht")) << what;
  }

  bool mounted = false;
  std::string lastSaved;  // the revenue of the last confirmed save
};

TEST_F(AppDiskFull, ChangesOnAFullDiskAreRefusedAndGoThroughOnceThereIsSpace) {
  int port = Start();
  ASSERT_GT(port, 0) << apptest::FileText(dir / "err.txt");
  Browser b(port);
  b.Get("/app/kalkulation/edit/0");
  b.Post("/app/kalkulation/edit/q", {{"c-id", "0"}, {"c-name", "Voll"}, {"c-save", "x"}});
  b.Post("/app/umsatz/q", {{"c-edit-v-c-jahr", "250000"}, {"c-edit-s", "x"}});
  Reply list = b.Post("/app/personal/edit/q", {{"c-id", "0"},
                                               {"c-typ", "ZA"},
                                               {"c-name", "Inhaberin"},
                                               {"c-kosten", "90000"},
                                               {"c-tage", "220"},
                                               {"c-woStd", "30"},
                                               {"c-save", "x"}});
  const std::vector<int> people = apptest::LinkIds(list.body, "/app/personal/edit");
  ASSERT_EQ(people.size(), 1u) << list.body;
  const std::string person = std::to_string(people[0]);
  ASSERT_NE(Data().find("250000"), std::string::npos) << Data();

  const std::string stored = FillUntilRefused(b);
  // Each kind of change (none smaller than the refused one): the page says why, the
  // file does not change.
  Reply r = b.Post("/app/umsatz/q", {{"c-edit-v-c-jahr", "300000"}, {"c-edit-s", "x"}});
  Refused(r, "revenue");
  EXPECT_TRUE(r.Has("Betriebseinnahmen")) << "the form again";
  EXPECT_TRUE(r.Has("300")) << "with what was entered";
  r = b.Post("/app/personal/edit/q", {{"c-id", person},
                                      {"c-typ", "ZA"},
                                      {"c-name", "Umbenannt"},
                                      {"c-kosten", "90000"},
                                      {"c-tage", "220"},
                                      {"c-woStd", "30"},
                                      {"c-save", "x"}});
  Refused(r, "person saved");
  r = b.Post("/app/personal/edit/q", {{"c-id", person}, {"c-delete", "x"}});
  EXPECT_TRUE(r.Has("Ja, Objekt löschen")) << "a delete asks first\n" << r.body;
  r = b.Post("/app/personal/edit/q", {{"c-delete-v-id", person}, {"c-delete-y", "x"}});
  Refused(r, "person deleted");
  r = b.Post("/app/kalkulation/edit/q", {{"c-id", "0"}, {"c-name", "Neu"}, {"c-save", "x"}});
  Refused(r, "new calculation");
  r = b.Example("Einzelpraxis2");
  Refused(r, "example");
  EXPECT_TRUE(r.Has("<span style=\"font-size:smaller\">Voll</span>")) << "still selected";
  r = b.Upload("/app/kalkulation/upload", "c-file", "Kalk.txt",
               apptest::FileText(fs::path(PRAXORIA_SOURCE_DIR) /
                                 "app/resources/App/Beispiele/Einzelpraxis3.txt"),
               {{"c-ok", "x"}});
  Refused(r, "upload");
  EXPECT_EQ(Data(), stored);
  EXPECT_FALSE(fs::exists(dir / "Traps"));

  // The pages show what the file holds.
  Reply kalks = b.Get("/app/kalkulation");
  EXPECT_TRUE(kalks.Has(">Voll</a>"));
  EXPECT_FALSE(kalks.Has(">Neu</a>"));
  const std::vector<int> kalkIds = apptest::LinkIds(kalks.body, "/app/kalkulation/select");
  ASSERT_EQ(kalkIds.size(), 1u) << "no example, no upload";
  const std::string kalk = "/app/kalkulation/select/" + std::to_string(kalkIds[0]);
  b.Get(kalk);
  Reply staff = b.Get("/app/personal");
  EXPECT_TRUE(staff.Has("Inhaberin")) << staff.body;
  EXPECT_FALSE(staff.Has("Umbenannt"));
  Reply revenue = b.Get("/app/umsatz");
  EXPECT_FALSE(revenue.Has("300.000")) << revenue.body;

  // Space again: the next change goes through without a restart.
  Free();
  r = b.Post("/app/umsatz/q", {{"c-edit-v-c-jahr", "300000"}, {"c-edit-s", "x"}});
  EXPECT_TRUE(r.Has("Objekt gespeichert")) << r.body;
  EXPECT_NE(Data().find("300000"), std::string::npos);
  lastSaved = "300000";

  // Full again, a refused change, then a restart with space: the last stored state.
  FillUntilRefused(b);
  Refused(b.Post("/app/umsatz/q", {{"c-edit-v-c-jahr", "310000"}, {"c-edit-s", "x"}}),
          "revenue again");
  Free();
  EXPECT_EQ(Stop(), 0);
  const std::string before = Data();
  port = Start();
  ASSERT_GT(port, 0);
  EXPECT_FALSE(fs::exists(dir / "Kalkulationen.txt.input"));
  EXPECT_NE(Data().find("\t" + lastSaved + ".00"), std::string::npos) << Data();
  EXPECT_EQ(Data().find("310000"), std::string::npos) << before;
  Browser again(port);
  again.Get("/app/kalkulation");
  again.Get(kalk);
  Reply staffAgain = again.Get("/app/personal");
  EXPECT_TRUE(staffAgain.Has("Inhaberin"));
  EXPECT_FALSE(staffAgain.Has("Umbenannt"));
  r = again.Post("/app/umsatz/q", {{"c-edit-v-c-jahr", "320000"}, {"c-edit-s", "x"}});
  EXPECT_TRUE(r.Has("Objekt gespeichert")) << r.body;
  EXPECT_NE(Data().find("320000"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "Traps"));
}

}  // namespace
