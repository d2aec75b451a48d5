// Daily backups on a disk folder of their own, the day handed in as a fake clock would:
// one backup a day, the newest kept, nothing but backups ever deleted, a backup that
// cannot be made says why and leaves the data alone; a backup read back.
#include "app/AppSicherung.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/core/RuduzedoStrings.h"
#include "binding/VexokivHostFiles.h"
#include "host/VexohostFiles.h"
#include "tests/support/AppModulesInit.h"
#include "tests/support/FileText.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
namespace S = AppSicherung;
using Stand = S::Ergebnis::Stand;

// Tag(2026, 3, 7) is the day named "Kalkulationen-2026-03-07.txt".
RuduzedoDates::Date Tag(int j, int m, int t) {
  RuduzedoDates::Date d;
  d.Set(j, m, t);
  return d;
}

// Each test works in a fresh host folder named "praxoria-sicherung"; all paths below are relative
// to it.
class AppSicherungTest : public HostFolderTest {
 protected:
  AppSicherungTest() : HostFolderTest("praxoria-sicherung") {}

  // Creates missing parent folders, then writes the text in binary mode, so the byte sizes checked
  // later are exact.
  void Put(const fs::path& rel, const std::string& text) {
    fs::create_directories((dir / rel).parent_path());
    std::ofstream(dir / rel, std::ios::binary) << text;
  }
  // Backs up the data file, or its ".input" left by an interrupted start, keeping behalten
  // backups.
  S::Ergebnis Sichern(const RuduzedoDates::Date& heute, int behalten = S::behaltenStandard) {
    return S::Sichern(u"Kalkulationen.txt", u"Kalkulationen.txt.input", heute, behalten);
  }
  // Sorted names in the folder, or none when there is no folder, so tests can compare it with
  // expected lists.
  std::vector<std::string> Ordner() const {
    std::vector<std::string> names;
    if (!fs::is_directory(dir / "Sicherungen")) return names;
    for (const auto& e : fs::directory_iterator(dir / "Sicherungen"))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST(AppSicherungNamen, OnlyTheExactFormOfAValidDayIsABackupsName) {
  EXPECT_EQ(RuduzedoStrings::ToUtf8(S::Name(Tag(2026, 3, 7))), "Kalkulationen-2026-03-07.txt");
  const struct {
    std::u16string name;
    bool ist;
  } cases[] = {
      {u"Kalkulationen-2026-12-13.txt", true},
      {u"Kalkulationen-2028-02-29.txt", true},
      {u"Kalkulationen-2026-02-29.txt", false},  // no such day
      {u"Kalkulationen-2026-13-01.txt", false},
      {u"Kalkulationen-0000-01-01.txt", false},
      {u"kalkulationen-2026-12-13.txt", false},  // letter case counts
      {u"Kalkulationen-2026-12-13.TXT", false},
      {u"Kalkulationen-2026-12-13.txt.neu", false},
      {u"Kalkulationen-2026-1-013.txt", false},
      {u"Kalkulationen-2026_12_13.txt", false},
      {u"Kalkulationen-+026-12-13.txt", false},
      {u"Kalkulationen-２０２６-12-13.txt", false},
      {u"../Kalkulationen-2026-12-13.txt", false},
      {u"Sicherungen/Kalkulationen-2026-12-13.txt", false},
      {u"Kalkulationen.txt", false},
      {u"", false},
  };
  // A rejected name must leave tag invalid, and an accepted one must set it.
  for (const auto& c : cases) {
    RuduzedoDates::Date tag;
    EXPECT_EQ(S::IstName(c.name, tag), c.ist) << RuduzedoStrings::ToUtf8(c.name);
    EXPECT_EQ(tag.Valid(), c.ist);
  }
  RuduzedoDates::Date tag;
  ASSERT_TRUE(S::IstName(u"Kalkulationen-2026-12-13.txt", tag));
  EXPECT_EQ(tag, Tag(2026, 12, 13));
}

TEST(AppSicherungNamen, AConfiguredNumberOutsideTheBoundsKeepsTheDefault) {
  // 1 to 366 are taken as given; 0, negatives, 367 and huge values fall back to the default of 14.
  const std::pair<int, int> cases[] = {{14, 14}, {1, 1},   {30, 30},  {366, 366},
                                       {0, 14},  {-3, 14}, {367, 14}, {1 << 30, 14}};
  for (const auto& [konfiguriert, gilt] : cases) {
    EXPECT_EQ(S::Behalten(konfiguriert), gilt) << konfiguriert;
  }
}

// Backs up twenty days from Dec 1 with the default of 14, so Dec 7 to 20 stay; the 2020 backup
// goes, and the four files with other names stay.
TEST_F(AppSicherungTest, OneBackupADayAndTheNewestKept) {
  // Beside the backups: files no backup's name matches, which must stay.
  const std::vector<std::string> fremde = {"Kalkulationen-2020-02-30.txt",
                                           "Kalkulationen-2020-01-01.txt.neu",
                                           "kalkulationen-2020-01-02.txt", "Notizen.txt"};
  for (const std::string& f : fremde) Put(fs::path("Sicherungen") / f, "fremd");
  Put("Sicherungen/Kalkulationen-2020-01-01.txt", "alt");  // a backup, the oldest

  RuduzedoDates::Date heute = Tag(2026, 12, 1);
  for (int n = 1; n <= 20; ++n, heute.Add(1)) {
    Put("Kalkulationen.txt", "Stand " + std::to_string(n));
    // The first call on a day creates the backup, and the second finds it and leaves its content
    // alone.
    EXPECT_EQ(Sichern(heute).stand, Stand::angelegt) << n;
    // A second start that day leaves the day's backup as the first one made it.
    Put("Kalkulationen.txt", "später");
    EXPECT_EQ(Sichern(heute).stand, Stand::vorhanden) << n;
    EXPECT_EQ(FileText(dir / "Sicherungen" / RuduzedoStrings::ToUtf8(S::Name(heute))),
              "Stand " + std::to_string(n));
  }
  std::vector<std::string> erwartet = fremde;
  for (int tag = 7; tag <= 20; ++tag) {
    erwartet.push_back("Kalkulationen-2026-12-" + std::string(tag < 10 ? "0" : "") +
                       std::to_string(tag) + ".txt");
  }
  std::sort(erwartet.begin(), erwartet.end());
  EXPECT_EQ(Ordner(), erwartet);

  const std::vector<S::Sicherung> liste = S::Liste(u"Sicherungen");
  // Liste is newest first; len is the size in bytes, 8 for "Stand 20".
  ASSERT_EQ(liste.size(), 14u);
  EXPECT_EQ(liste.front().tag, Tag(2026, 12, 20));
  EXPECT_EQ(liste.back().tag, Tag(2026, 12, 7));
  EXPECT_EQ(liste.front().len, 8);

  // Fewer kept from the next start on.
  EXPECT_EQ(Sichern(Tag(2026, 12, 20), 3).stand, Stand::vorhanden);
  EXPECT_EQ(S::Liste(u"Sicherungen").size(), 3u);
  EXPECT_EQ(Ordner().size(), fremde.size() + 3);
}

TEST_F(AppSicherungTest, NoDataNeedsNoBackupAndAnInterruptedStartsInputIsBackedUp) {
  // A missing data file and an empty one both need no backup, and no folder is created.
  EXPECT_EQ(Sichern(Tag(2026, 12, 1)).stand, Stand::leer);
  Put("Kalkulationen.txt", "");
  EXPECT_EQ(Sichern(Tag(2026, 12, 1)).stand, Stand::leer);
  EXPECT_FALSE(fs::exists(dir / "Sicherungen"));

  // An interrupted start left its input, which holds the data; the data file is a
  // rewrite of it cut short.
  Put("Kalkulationen.txt.input", "alle Daten");
  Put("Kalkulationen.txt", "all");
  // When ".input" exists, it is what gets backed up, not the shorter data file.
  EXPECT_EQ(Sichern(Tag(2026, 12, 2)).stand, Stand::angelegt);
  EXPECT_EQ(FileText(dir / "Sicherungen/Kalkulationen-2026-12-02.txt"), "alle Daten");
}

TEST_F(AppSicherungTest, ABackupThatCannotBeMadeSaysWhyAndTouchesNothing) {
  const std::string folder = dir.string() + "/Sicherungen";
  const struct {
    std::string what;
    std::function<void()> setUp;
    std::string why;
    std::function<bool()> leftAsItWas;
  } cases[] = {
      {"a file where the folder belongs", [&] { Put("Sicherungen", "eine Datei"); },
       "„" + folder + "“ ist eine Datei, kein Ordner.",
       [&] { return FileText(dir / "Sicherungen") == "eine Datei"; }},
      {"a folder where the new backup is written",
       [&] { fs::create_directories(dir / "Sicherungen/Kalkulationen-2026-12-13.txt.neu"); },
       "Im Ordner „" + folder + "“ lässt sich keine Datei anlegen.",
       [&] { return fs::is_directory(dir / "Sicherungen/Kalkulationen-2026-12-13.txt.neu"); }},
  };
  for (const auto& c : cases) {
    // Each case starts without a backup folder and with the same data.
    fs::remove_all(dir / "Sicherungen");
    Put("Kalkulationen.txt", "Daten");
    c.setUp();
    const S::Ergebnis e = Sichern(Tag(2026, 12, 13));
    EXPECT_EQ(e.stand, Stand::fehler) << c.what;
    EXPECT_EQ(RuduzedoStrings::ToUtf8(e.fehler), c.why) << c.what;
    EXPECT_EQ(FileText(dir / "Kalkulationen.txt"), "Daten") << c.what;
    EXPECT_FALSE(fs::exists(dir / "Sicherungen/Kalkulationen-2026-12-13.txt")) << c.what;
    EXPECT_TRUE(c.leftAsItWas()) << c.what;
  }
}

TEST_F(AppSicherungTest, ABackupIsReadAsALogUpToTheLimit) {
  AppModulesInitOnce();
  const std::string beispiel =
      FileText(fs::path(PRAXORIA_SOURCE_DIR) / "app/resources/App/Beispiele/Einzelpraxis2.txt");
  ASSERT_FALSE(beispiel.empty());
  // The example, a second calculation renamed later, a third deleted.
  const std::string log = beispiel +
                          "AppTypes.Kalkulation.0\tname\r\n"
                          "900\tErst so\r\n"
                          "901\tWeg\r\n"
                          "900\tAber so\r\n"
                          "-901\r\n";
  Put("Sicherungen/Kalkulationen-2026-12-13.txt", log);
  const S::Inhalt inhalt =
      S::Lesen(u"Sicherungen", u"Kalkulationen-2026-12-13.txt", static_cast<int>(log.size()));
  ASSERT_EQ(inhalt.fehler, u"");
  const auto ks = S::Kalkulationen(inhalt.objekte);
  ASSERT_EQ(ks.size(), 2u);
  EXPECT_EQ(ks[0]->name.StrGet(), u"Aber so");
  EXPECT_EQ(ks[1]->name.StrGet(), u"Einzelpraxis 2 Behandlungsstühle");

  // The calculation with what it refers to: every object of the example, itself last.
  const RuduzedoObjects::ComplexArr bundle = S::Buendel(ks[1], [&](int32_t id) {
    for (const auto& o : inhalt.objekte)
      if (o->id == id) return o;
    return RuduzedoObjects::ComplexPtr();
  });
  EXPECT_EQ(bundle.size(), inhalt.objekte.size() - 1);
  EXPECT_EQ(bundle.back(), ks[1]);

  // A limit one byte below the file's size refuses it with an error and no objects, so a file of
  // exactly the limit is read.
  const S::Inhalt zuGross =
      S::Lesen(u"Sicherungen", u"Kalkulationen-2026-12-13.txt", static_cast<int>(log.size()) - 1);
  EXPECT_NE(zuGross.fehler, u"");
  EXPECT_TRUE(zuGross.objekte.empty());
  // A backup that does not exist gives an error, not an empty content.
  EXPECT_NE(S::Lesen(u"Sicherungen", u"Kalkulationen-2026-12-14.txt", 1 << 20).fehler, u"");

  // Counted once while the file stays as it is, afresh when it changes.
  const int len = static_cast<int>(log.size());
  EXPECT_EQ(S::Anzahl(u"Sicherungen", S::Liste(u"Sicherungen").at(0), len), 2);
  // -1 means the backup could not be read within the given limit.
  EXPECT_EQ(S::Anzahl(u"Sicherungen", S::Liste(u"Sicherungen").at(0), len - 1), -1);
  Put("Sicherungen/Kalkulationen-2026-12-13.txt", beispiel);
  EXPECT_EQ(S::Anzahl(u"Sicherungen", S::Liste(u"Sicherungen").at(0), len), 1);
}

}  // namespace
