// The daily backups of the packed program: the start line names the data file, a start
// backs the data up once a day and goes on when it cannot; the pages list the backups
// and their calculations, download one, take one back as a new calculation and refuse
// every other name.
#include "app/AppSicherung.h"

#include <gtest/gtest.h>

#include <ctime>
#include <set>

#include "tests/app/AppProgram.h"

namespace {

using apptest::Browser;
using apptest::Reply;
namespace fs = std::filesystem;

// The example calculation's name, which the backup page, the download name and the taken-back name
// are all checked against.
const std::string beispielName = "Einzelpraxis 2 Behandlungsstühle";

// Reads the example data file from the source tree; tests write it as the data file and compare
// each backup with it byte for byte.
std::string Beispiel() {
  return apptest::FileText(fs::path(PRAXORIA_SOURCE_DIR) /
                           "app/resources/App/Beispiele/Einzelpraxis2.txt");
}

// Today as the program names its backup, "2026-12-13", and as its pages show it.
std::string Heute(const char* format) {
  // strftime on local time: "%Y-%m-%d" gives the part of the backup's file name and "%d.%m.%Y" the
  // date the pages show, e.g. "13.12.2026"; both are ten characters, so the 16-byte buffer holds
  // them.
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

// Uses dir, Start, Stop and Data from apptest::Program; tag and backup are only set once
// StartWithData has run.
class AppSicherungSeiten : public apptest::Program {
 protected:
  // Starts on a data file holding the example, which the start backs up.
  int StartWithData() {
    // The data file must exist before Start, because the start backs it up; tag is taken before
    // Start so that SameDay can tell whether midnight passed while the program chose its backup
    // name.
    fs::create_directories(dir);
    std::ofstream(dir / "Kalkulationen.txt", std::ios::binary) << Beispiel();
    tag = Heute("%Y-%m-%d");
    backup = "Kalkulationen-" + tag + ".txt";
    return Start();
  }
  // Across midnight the program may have named another day than the test.
  bool SameDay() const { return Heute("%Y-%m-%d") == tag; }
  // Today's backup as it lies on disk, named from tag.
  std::string Backup() const { return apptest::FileText(dir / "Sicherungen" / backup); }
  // A page passes when it answers 200 and XhtmlProblems reports nothing; the body is printed on
  // failure.
  void Valid(const Reply& r, const std::string& what) {
    EXPECT_EQ(r.status, 200) << what;
    EXPECT_EQ(apptest::XhtmlProblems(r.body, dir), "") << what << "\n" << r.body;
  }

  // Set by StartWithData; Start and Stop alone leave them as they are.
  std::string tag, backup;
};

TEST_F(AppSicherungSeiten, TheStartNamesTheDataFileAndBacksItUpOnceADay) {
  const int port = StartWithData();
  // Checked only after the start, because the start names the backup by its own clock.
  if (!SameDay()) GTEST_SKIP() << "the day changed";
  ASSERT_GT(port, 0) << apptest::FileText(dir / "out.txt");
  const std::string out = apptest::FileText(dir / "out.txt");
  // The first line of out.txt must be the data file's full path after "Daten: ".
  EXPECT_EQ(out.substr(0, out.find('\n')), "Daten: " + (dir / "Kalkulationen.txt").string());
  EXPECT_NE(out.find("\nWebServer started on 127.0.0.1:"), std::string::npos) << out;
  // The backup equals the example exactly, so it was copied before the start rewrote the data
  // file.
  EXPECT_EQ(Backup(), Beispiel()) << "the data file as it was before it was compacted";

  Browser b(port);
  // Opening the edit page and saving calculation 0 under a new name changes the data file after
  // today's backup was made.
  b.Get("/app/kalkulation/edit/0");
  b.Post("/app/kalkulation/edit/q", {{"c-id", "0"}, {"c-name", "Später"}, {"c-save", "x"}});
  EXPECT_EQ(Stop(), 0);
  // A second start on the same day must find the existing backup and leave it as the first start
  // made it.
  ASSERT_GT(Start(), 0);
  if (!SameDay()) GTEST_SKIP() << "the day changed";
  EXPECT_EQ(Backup(), Beispiel()) << "one backup a day: the first start's";
  EXPECT_NE(Data().find("Später"), std::string::npos);
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(dir / "Sicherungen"))
    files.push_back(e.path().filename().string());
  // Exactly one file in the folder: the second start made no further backup.
  EXPECT_EQ(files, std::vector<std::string>{backup});
}

// "Config.txt" sets how many backups are kept: older ones go, other files stay.
TEST_F(AppSicherungSeiten, TheConfigurationSetsHowManyBackupsAreKept) {
  fs::create_directories(dir / "Sicherungen");
  // Keeping 2: the three old backups plus today's make four, so only today's and 2020-01-03 stay;
  // Notizen.txt has no backup's name and is never deleted.
  std::ofstream(dir / "Config.txt", std::ios::binary) << "AppStartup.backupsKeep 2\n";
  for (const char* day : {"2020-01-01", "2020-01-02", "2020-01-03"}) {
    std::ofstream(dir / "Sicherungen" / ("Kalkulationen-" + std::string(day) + ".txt")) << "x";
  }
  std::ofstream(dir / "Sicherungen" / "Notizen.txt") << "bleibt";
  ASSERT_GT(StartWithData(), 0) << apptest::FileText(dir / "out.txt");
  if (!SameDay()) GTEST_SKIP() << "the day changed";
  std::set<std::string> files;
  for (const auto& e : fs::directory_iterator(dir / "Sicherungen"))
    files.insert(e.path().filename().string());
  EXPECT_EQ(files, (std::set<std::string>{backup, "Kalkulationen-2020-01-03.txt", "Notizen.txt"}));
}

TEST_F(AppSicherungSeiten, ABackupThatFailsIsSaidAndTheStartGoesOn) {
  fs::create_directories(dir);
  // A plain file named Sicherungen blocks the backup folder before the first start.
  std::ofstream(dir / "Sicherungen", std::ios::binary) << "kein Ordner";
  const int port = StartWithData();
  if (!SameDay()) GTEST_SKIP() << "the day changed";
  ASSERT_GT(port, 0) << apptest::FileText(dir / "out.txt");
  EXPECT_NE(apptest::FileText(dir / "out.txt")
                .find("Sicherung fehlgeschlagen: „" + (dir / "Sicherungen").string() +
                      "“ ist eine Datei, kein Ordner. Praxoria startet trotzdem; Ihre Daten "
                      "sind unverändert.\n"),
            std::string::npos)
      << apptest::FileText(dir / "out.txt");
  // The blocking file keeps its text: a failed backup neither removes nor overwrites it.
  EXPECT_EQ(apptest::FileText(dir / "Sicherungen"), "kein Ordner");
  Browser b(port);
  // One calculation link shows that the data was still loaded although the backup failed.
  EXPECT_EQ(apptest::LinkIds(b.Get("/app/kalkulation").body, "/app/kalkulation/select").size(), 1u);
  Reply list = b.Get("/app/sicherungen");
  Valid(list, "no backups");
  // With no folder to read, the list page is still valid and says that there is no backup.
  EXPECT_TRUE(list.Has("Es gibt noch keine Sicherung.")) << list.body;
  EXPECT_FALSE(fs::exists(dir / "Traps"));
}

// Deletes the only calculation, then takes it back from today's backup and checks that its figures
// return unchanged.
TEST_F(AppSicherungSeiten, ACalculationIsTakenBackAsANewOneAndNothingElseChanges) {
  const int port = StartWithData();
  if (!SameDay()) GTEST_SKIP() << "the day changed";
  ASSERT_GT(port, 0);
  Browser b(port);
  Reply list = b.Get("/app/sicherungen");
  Valid(list, "the list of backups");
  const std::string datum = Heute("%d.%m.%Y");
  // The list shows today's date as a link, a count of 1 calculation, and a link carrying the
  // session.
  EXPECT_TRUE(list.Has(">" + datum + "</a>")) << list.body;
  EXPECT_TRUE(list.Has("<td>1</td>")) << "one calculation\n" << list.body;
  EXPECT_TRUE(list.Has("/app/sicherungen/" + backup + "?session="));

  // What the calculation is before it is lost.
  const std::vector<int> ids =
      apptest::LinkIds(b.Get("/app/kalkulation").body, "/app/kalkulation/select");
  ASSERT_EQ(ids.size(), 1u);
  const std::string id = std::to_string(ids[0]);
  b.Get("/app/kalkulation/select/" + id);
  // The evaluation rows and the export are taken before deleting, to compare with the download and
  // the restored calculation.
  const auto figures = apptest::Rows(b.Get("/app/auswertung/1").body);
  ASSERT_FALSE(figures.empty());
  const Reply exported = b.Get("/app/export/Kalkulation.txt");
  // Deleting takes two posts: the first asks, the second (c-delete-y) confirms; afterwards no
  // calculation is left.
  b.Post("/app/kalkulation/edit/q", {{"c-id", id}, {"c-name", "x"}, {"c-delete", "x"}});
  b.Post("/app/kalkulation/edit/q", {{"c-delete-v-id", id}, {"c-delete-y", "x"}});
  ASSERT_TRUE(apptest::LinkIds(b.Get("/app/kalkulation").body, "/app/kalkulation/select").empty());

  // The backup page still lists the calculation that was deleted from the data.
  Reply page = b.Get("/app/sicherungen/" + backup);
  Valid(page, "the backup's calculations");
  EXPECT_TRUE(page.Has("Sicherung vom " + datum));
  EXPECT_TRUE(page.Has("<td>" + beispielName + "</td>")) << page.body;

  // The download is the calculation as it was exported.
  Reply download = b.Get("/app/sicherungen/" + backup + "/download/" + id);
  EXPECT_EQ(download.status, 200);
  // The plain filename spells ü as "ue", while filename* carries the UTF-8 name percent-encoded,
  // so both kinds of clients get a usable name.
  EXPECT_EQ(download.Header("Content-Disposition"),
            "attachment; filename=\"Einzelpraxis 2 Behandlungsstuehle.txt\"; "
            "filename*=UTF-8''Einzelpraxis%202%20Behandlungsst%C3%BChle.txt");
  EXPECT_EQ(download.body, exported.body);

  // Taking back asks first; neither the question nor a post without the session stores.
  const std::string before = Data();
  const std::string path = "/app/sicherungen/" + backup + "/zurueckholen/" + id;
  // The restored calculation gets the backup's date in its name, so it cannot be mistaken for the
  // original.
  const std::string newName = beispielName + " (Sicherung vom " + datum + ")";
  Reply ask = b.Get(path);
  Valid(ask, "the question");
  EXPECT_TRUE(ask.Has("value=\"Kalkulation zurückholen\"")) << ask.body;
  EXPECT_TRUE(ask.Has("„" + newName + "“"));
  // A raw POST without the browser's session must only show the question again and store nothing.
  Reply stale = apptest::Exchange(
      port, "POST " + path +
                " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: "
                "application/x-www-form-urlencoded\r\nContent-Length: 6\r\n\r\nc-ok=x");
  EXPECT_TRUE(stale.Has("value=\"Kalkulation zurückholen\"")) << stale.body;
  EXPECT_EQ(Data(), before);

  // Sent through the browser, which carries the session, the same post takes the calculation back.
  Reply done = b.Post(path, {{"c-ok", ""}});
  Valid(done, "taken back");
  EXPECT_TRUE(done.Has("Kalkulation zurückgeholt: „" + newName + "“ ist jetzt ausgewählt"))
      << done.body;
  // The data file as it was, with the new calculation's lines added after it.
  const std::string after = Data();
  // The data file only grows: its old text is an unchanged prefix, the new name comes after it,
  // and no line starting with "-" (a deletion in the log) was appended.
  ASSERT_GT(after.size(), before.size());
  EXPECT_EQ(after.substr(0, before.size()), before);
  EXPECT_NE(after.find(newName, before.size()), std::string::npos);
  EXPECT_EQ(after.find("\r\n-", before.size()), std::string::npos) << "nothing deleted";
  // The restored calculation yields the same evaluation rows as before it was deleted.
  EXPECT_EQ(apptest::Rows(b.Get("/app/auswertung/1").body), figures);
  Reply kalks = b.Get("/app/kalkulation");
  EXPECT_TRUE(kalks.Has(">" + newName + "</a>"));
  EXPECT_EQ(apptest::LinkIds(kalks.body, "/app/kalkulation/select").size(), 1u);
  // Taking back reads the backup and leaves it unchanged.
  EXPECT_EQ(Backup(), Beispiel()) << "the backup stays as it was";
}

TEST_F(AppSicherungSeiten, OnlyABackupsExactNameIsServedAndABackupIsReadUpToTheLimit) {
  fs::create_directories(dir / "Sicherungen");
  // Beside today's backup: one over the data file's limit, and a file with a name like
  // a backup's but for the letter case.
  std::ofstream(dir / "Config.txt", std::ios::binary) << "AppStartup.dataFileMax 65536\n";
  std::ofstream(dir / "Sicherungen" / "Kalkulationen-2020-01-01.txt", std::ios::binary)
      << std::string(70000, 'x');
  // A file that differs from a backup's name only in letter case is not a backup and must not be
  // listed or served.
  std::ofstream(dir / "Sicherungen" / "kalkulationen-2020-01-02.txt", std::ios::binary)
      << Beispiel();
  const int port = StartWithData();
  if (!SameDay()) GTEST_SKIP() << "the day changed";
  ASSERT_GT(port, 0);
  Browser b(port);
  Reply list = b.Get("/app/sicherungen");
  Valid(list, "the list");
  // The backup over the limit is listed as "nicht lesbar" instead of with a count, and its page
  // says it cannot be read.
  EXPECT_TRUE(list.Has("<td>nicht lesbar</td>")) << list.body;
  EXPECT_FALSE(list.Has("02.01.2020"));
  Reply tooLarge = b.Get("/app/sicherungen/Kalkulationen-2020-01-01.txt");
  Valid(tooLarge, "a backup over the limit");
  EXPECT_TRUE(tooLarge.Has("Sicherung vom 01.01.2020 lässt sich nicht lesen")) << tooLarge.body;

  const std::vector<int> ids =
      apptest::LinkIds(b.Get("/app/kalkulation").body, "/app/kalkulation/select");
  ASSERT_EQ(ids.size(), 1u);
  const std::string id = std::to_string(ids[0]), base = "/app/sicherungen/" + backup;
  const std::string before = Data();
  // Each path must give 404 for both GET and POST: wrong letter case, missing or impossible days
  // (2019 has no Feb 29), the data file, an encoded "..", a NUL, an overlong name, unknown or
  // malformed ids, an extra segment, an unknown action and an id beyond int range.
  for (const std::string& path : std::vector<std::string>{
           "/app/sicherungen/kalkulationen-2020-01-02.txt",
           "/app/sicherungen/Kalkulationen-2020-01-02.txt",  // only in other letter case
           "/app/sicherungen/Kalkulationen-" + tag + ".TXT",
           "/app/sicherungen/Kalkulationen.txt",
           "/app/sicherungen/..%2FKalkulationen.txt",
           "/app/sicherungen/Kalkulationen-2019-02-29.txt",
           "/app/sicherungen/Kalkulationen-1999-01-01.txt",
           "/app/sicherungen/Kalkulationen-" + tag + ".txt%00",
           "/app/sicherungen/" + std::string(5000, 'K'),
           base + "/download/999999",
           base + "/download/-" + id,
           base + "/download/" + id + "x",
           base + "/download/" + id + "/mehr",
           base + "/loeschen/" + id,
           base + "/zurueckholen/99999999999999999999",
       }) {
    EXPECT_EQ(b.Get(path).status, 404) << path;
    EXPECT_EQ(b.Post(path, {{"c-ok", ""}}).status, 404) << path;
  }
  // None of these requests changed the data file.
  EXPECT_EQ(Data(), before);
  // After all the refused requests the server still answers normally.
  EXPECT_EQ(b.Get("/app/sicherungen").status, 200) << "still running";
  EXPECT_FALSE(fs::exists(dir / "Traps"));
}

}  // namespace
