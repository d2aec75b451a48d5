// Only the program's own pages change stored data: a POST in a session the server
// issued. What a link stored before asks first; a form posted after its session ended
// keeps its values and stores on the next press; the data file has a cap; downloads
// are named for every browser and kept by no cache.
#include "app/AppStartup.h"

#include <gtest/gtest.h>

#include "app/AppServlet_Internal.h"
#include "base/http/RuduzedoWebHttp.h"
#include "tests/app/AppProgram.h"

namespace {

using apptest::Browser;
using apptest::Fields;
using apptest::Reply;

// The warning shown when a form comes back with a session the server does not know.
const std::string expired =
    "Ihre Sitzung ist abgelaufen. Bitte prüfen Sie die Eingaben und speichern Sie erneut.";
// The warning shown when a request that would change data arrives by GET.
const std::string notPosted =
    "Es wurde nichts gespeichert. Bitte speichern Sie über die Schaltfläche der Seite.";
// A session number the server never handed out.
constexpr int unknownSession = 987654321;

// Builds the status div exactly as the pages write it, so a check matches both the class and the
// text.
std::string Status(const std::string& cls, const std::string& text) {
  return "<div class=\"status " + cls + "\">" + text + "</div>";
}

// The session the page carries in its form.
int SessionOf(const Reply& r) {
  // Returns 0 when the page carries no session field.
  std::smatch m;
  static const std::regex re("name=\"session\" value=\"([0-9]+)\"");
  return std::regex_search(r.body, m, re) ? std::stoi(m[1].str()) : 0;
}

class AppOwnPages : public apptest::RunningProgram {
 protected:
  // The id of the calculation the browser has selected.
  int Selected(Browser& b) {
    std::smatch m;
    // Reads the id from the selected calculation's edit form, or returns 0 when there is none.
    const std::string page = b.Get("/app/kalkulation/edit").body;
    static const std::regex re("name=\"c-id\" value=\"([0-9]+)\"");
    return std::regex_search(page, m, re) ? std::stoi(m[1].str()) : 0;
  }
};

TEST_F(AppOwnPages, NoGetStoresAndTheLinksThatLoadAskFirst) {
  Browser b(port);
  // Loading the example selects it as well, so `k` is the id of the new calculation.
  b.Example("Einzelpraxis2");
  const std::string k = std::to_string(Selected(b));
  const std::vector<int> staff =
      apptest::LinkIds(b.Get("/app/personal").body, "/app/personal/edit");
  ASSERT_FALSE(staff.empty());
  const std::string p = std::to_string(staff[0]);
  // Each row below must leave the data file byte for byte as it is here.
  const std::string before = Data();

  // The example and copy paths, asked for by GET, show a confirmation form that posts back to the
  // same path. The "q" paths with fields in the query show the "not posted" warning but echo the
  // values typed, for example 123456 shown as "123.456".
  struct Row {
    std::string path;
    std::vector<std::string> shows;
  } rows[] = {
      {"/app/beispiel/Einzelpraxis3",
       {"<h1 class=\"heading\">Beispiel laden", "action=\"/app/beispiel/Einzelpraxis3\"",
        "method=\"post\"",
        "Das Beispiel „Einzelpraxis 3 Behandlungsstühle“ wird als neue "
        "Kalkulation gespeichert und ausgewählt.",
        "name=\"c-ok\" value=\"Beispiel laden\""}},
      {"/app/kalkulation/copy",
       {"<h1 class=\"heading\">Kalkulation kopieren", "action=\"/app/kalkulation/copy\"",
        "Die Kalkulation „Einzelpraxis 2 Behandlungsstühle“ wird mit allen Angaben als „Kopie "
        "von Einzelpraxis 2 Behandlungsstühle“ gespeichert und ausgewählt.",
        "name=\"c-ok\" value=\"Kalkulation kopieren\"", "name=\"kalk\" value=\"" + k + "\""}},
      {"/app/kalkulation/edit/q?c-id=" + k + "&c-name=Neu&c-save=x",
       {Status("warn", notPosted), "value=\"Neu\""}},
      {"/app/umsatz/q?c-edit-v-c-jahr=123456&c-edit-s=x",
       {Status("warn", notPosted), "value=\"123.456\""}},
      {"/app/personal/edit/q?c-id=0&c-typ=ZA&c-name=Neue&c-kosten=1&c-tage=200&c-woStd=20&c-save=x",
       {Status("warn", notPosted), "value=\"Neue\""}},
      {"/app/personal/edit/q?c-id=" + p + "&c-delete-v-id=" + p + "&c-delete-y=x",
       {Status("warn", notPosted)}},
      {"/app/kalkulation/edit/q?c-id=" + k + "&c-delete-v-id=" + k + "&c-delete-y=x",
       {Status("warn", notPosted)}},
      {"/app/kalkulation/upload", {Status("warn", notPosted), "Kalkulation Auswahl"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    const Reply r = b.Get(row.path);
    EXPECT_EQ(r.status, 200);
    for (const std::string& s : row.shows) EXPECT_TRUE(r.Has(s)) << s << "\n" << r.body;
    Valid(r, row.path);
    EXPECT_TRUE(Data() == before);
  }
  // The links lead to those pages.
  EXPECT_TRUE(b.Get("/app/kalkulation").Has("href=\"/app/beispiel/Einzelpraxis3?session="));
  EXPECT_TRUE(b.Get("/app/umsatz").Has("href=\"/app/kalkulation/copy?session="));
}

TEST_F(AppOwnPages, AFormPostedAfterItsSessionEndedKeepsItsValuesAndStoresOnTheNextPress) {
  Browser b(port);
  b.Example("Einzelpraxis2");
  const std::string k = std::to_string(Selected(b));
  // Each posted form names its calculation.
  EXPECT_TRUE(b.Get("/app/umsatz").Has("<input type=\"hidden\" name=\"kalk\" value=\"" + k + "\""));

  // `typed` shows that the posted values came back in the form, and `stored` is the message only a
  // successful save shows.
  struct Row {
    std::string path;
    Fields fields;
    std::string typed, stored;
  } rows[] = {
      {"/app/umsatz/q",
       {{"c-edit-v-c-jahr", "412345"}, {"c-edit-s", "x"}},
       "value=\"412.345\"",
       "Objekt gespeichert"},
      {"/app/kosten/q",
       {{"c-edit-v-c-raum-miete", "24681"}, {"c-edit-s", "x"}},
       "value=\"24.681\"",
       "Objekt gespeichert"},
      {"/app/kalkulation/edit/q",
       {{"c-id", k}, {"c-name", "Praxis umbenannt"}, {"c-save", "x"}},
       "value=\"Praxis umbenannt\"",
       "Objekt gespeichert"},
      {"/app/personal/edit/q",
       {{"c-id", "0"},
        {"c-typ", "ZA"},
        {"c-name", "Neue Kraft"},
        {"c-kosten", "50000"},
        {"c-tage", "200"},
        {"c-woStd", "20"},
        {"c-save", "x"}},
       "value=\"Neue Kraft\"",
       "Objekt gespeichert"},
      {"/app/kalkulation/copy", {{"c-ok", ""}}, "Kalkulation kopieren", "Kalkulation kopiert"},
      {"/app/beispiel/Einzelpraxis3",
       {{"c-ok", ""}},
       "Beispiel laden",
       "Beispiel geladen und aktiviert"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    // Each row gets a fresh browser holding a session number the server never issued.
    Browser stale(port);
    stale.session = unknownSession;
    Fields fields = row.fields;
    // The form names its calculation, as the page's own hidden field does.
    fields.push_back({"kalk", k});
    const std::string before = Data();
    const Reply r = stale.Post(row.path, fields);
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.Has(Status("warn", expired))) << r.body;
    EXPECT_TRUE(r.Has(row.typed)) << r.body;
    EXPECT_FALSE(r.Has(row.stored)) << r.body;
    Valid(r, row.path);
    EXPECT_TRUE(Data() == before);

    // Pressed again, with the session the page now carries, it stores.
    stale.session = SessionOf(r);
    ASSERT_GT(stale.session, 0);
    ASSERT_NE(stale.session, unknownSession);
    const Reply again = stale.Post(row.path, fields);
    EXPECT_TRUE(again.Has(row.stored)) << again.body;
    // The second press, now with the issued session, stores the change.
    EXPECT_NE(Data(), before);
  }

  // A form whose calculation is gone meanwhile: the list says that nothing was stored.
  Browser stale(port);
  stale.session = unknownSession;
  const std::string before = Data();
  const Reply gone =
      stale.Post("/app/umsatz/q", {{"c-edit-v-c-jahr", "1"}, {"c-edit-s", "x"}, {"kalk", "99999"}});
  EXPECT_TRUE(gone.Has(Status("warn", expired))) << gone.body;
  EXPECT_TRUE(gone.Has("<h1 class=\"heading\">Kalkulation Auswahl</h1>")) << gone.body;
  EXPECT_TRUE(Data() == before);
  // An upload and a delete confirmation without the issued session store nothing either.
  EXPECT_TRUE(stale
                  .Upload("/app/kalkulation/upload", "c-file", "k.txt",
                          apptest::FileText(dir / "Kalkulationen.txt"), {{"c-ok", ""}})
                  .Has(Status("warn", expired)));
  const Reply del =
      stale.Post("/app/kalkulation/edit/q",
                 {{"c-id", k}, {"c-delete-v-id", k}, {"c-delete-y", "x"}, {"kalk", k}});
  EXPECT_TRUE(del.Has(Status("warn", expired))) << del.body;
  EXPECT_TRUE(Data() == before);
}

TEST_F(AppOwnPages, DownloadsAreNamedInAsciiAndInFullAndNeverCached) {
  struct Row {
    // The ASCII name writes ä, ü and ß as ae, ue and ss, and puts a backslash before quotes and
    // backslashes. The filename* form percent-encodes the UTF-8 bytes and spaces.
    std::string name, disposition;
  } rows[] = {
      {"Zahnärzte Müller",
       "attachment; filename=\"Zahnaerzte Mueller.txt\"; "
       "filename*=UTF-8''Zahn%C3%A4rzte%20M%C3%BCller.txt"},
      {"Praxis Dr. Weiß 2026",
       "attachment; filename=\"Praxis Dr. Weiss 2026.txt\"; "
       "filename*=UTF-8''Praxis%20Dr.%20Wei%C3%9F%202026.txt"},
      {"Praxis \"Nord\" \\ Süd",
       "attachment; filename=\"Praxis \\\"Nord\\\" \\\\ Sued.txt\"; "
       "filename*=UTF-8''Praxis%20%22Nord%22%20%5C%20S%C3%BCd.txt"},
      {"Einzelpraxis 3 Behandlungsstühle",
       "attachment; filename=\"Einzelpraxis 3 Behandlungsstuehle.txt\"; "
       "filename*=UTF-8''Einzelpraxis%203%20Behandlungsst%C3%BChle.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row uses a fresh browser, so the new calculation is the one selected in that session
    // and the one exported.
    Browser b(port);
    ASSERT_TRUE(NewKalk(b, row.name).Has("Objekt gespeichert"));
    const Reply file = b.Get("/app/export/Kalkulation.txt");
    ASSERT_EQ(file.status, 200);
    EXPECT_EQ(file.Header("Content-Disposition"), row.disposition);
    EXPECT_EQ(file.Header("Cache-Control"), "no-store");
  }
  // The longest name a calculation has keeps its extension, in both forms.
  Browser b(port);
  // 127 characters is the longest name used here, and with it both forms still end in ".txt".
  const std::string longName(127, 'x');
  ASSERT_TRUE(NewKalk(b, longName).Has("Objekt gespeichert"));
  const Reply file = b.Get("/app/export/Kalkulation.txt");
  EXPECT_EQ(file.Header("Content-Disposition"),
            "attachment; filename=\"" + longName + ".txt\"; filename*=UTF-8''" + longName + ".txt");
  const Reply page = b.Get("/app/umsatz");
  // Ordinary pages are marked no-store as well, not only the downloads.
  EXPECT_EQ(page.Header("Cache-Control"), "no-store");
  EXPECT_EQ(b.Get("/app/vergleich").Header("Cache-Control"), "no-store");
}

// The data file grows only up to its cap; the program run with a small one.
class AppDataFileCap : public apptest::Program {};

TEST_F(AppDataFileCap, AChangePastTheCapIsRefusedWithNothingStored) {
  constexpr int cap = 64 * 1024;
  // The configuration is written before Start, so the program runs with a 64 KiB cap.
  std::ofstream(dir / "Config.txt", std::ios::binary) << "AppStartup.dataFileMax " << cap << "\n";
  const int port = Start();
  ASSERT_GT(port, 0) << apptest::FileText(dir / "out.txt") << apptest::FileText(dir / "err.txt");
  Browser b(port);
  ASSERT_TRUE(b.Example("Einzelpraxis3").Has("Beispiel geladen und aktiviert"));
  const std::string refused =
      "<div class=\"status error\">Die Änderung konnte nicht gespeichert werden: die Datendatei "
      "hätte ihre Höchstgröße überschritten; bitte löschen Sie nicht mehr benötigte "
      "Kalkulationen.</div>";
  int copies = 0;
  Reply r;
  std::string before;
  // Copies are made until one is refused, at most 200. `before` holds the data as it was just
  // before the refused copy.
  for (; copies < 200; ++copies) {
    before = Data();
    r = b.Copy();
    if (!r.Has("Kalkulation kopiert")) break;
  }
  // At least one copy must fit, and the cap must be reached before the 200th try.
  ASSERT_GT(copies, 0);
  ASSERT_LT(copies, 200);
  EXPECT_TRUE(r.Has(refused)) << r.body;
  EXPECT_TRUE(Data() == before);
  // The file never grows past the cap.
  EXPECT_LE(Data().size(), static_cast<std::size_t>(cap));
  // Asked again, it is refused again.
  r = b.Copy();
  EXPECT_TRUE(r.Has(refused)) << r.body;
  EXPECT_TRUE(Data() == before);
  // Deleting makes room: it is never refused.
  const std::string k = std::to_string(
      apptest::LinkIds(b.Get("/app/kalkulation").body, "/app/kalkulation/select").back());
  b.Get("/app/kalkulation/select/" + k);
  r = b.Post("/app/kalkulation/edit/q", {{"c-id", k}, {"c-delete-v-id", k}, {"c-delete-y", "x"}});
  EXPECT_TRUE(r.Has("Kalkulation gelöscht")) << r.body;
  EXPECT_NE(Data(), before);
  // The program still exits with status 0 after the refused changes.
  EXPECT_EQ(Stop(), 0);
}

TEST_F(AppDataFileCap, ACapTooSmallForAnyCalculationKeepsTheDefault) {
  // A 10-byte cap is too small for any calculation, so the default cap stays in force and the copy
  // below succeeds.
  std::ofstream(dir / "Config.txt", std::ios::binary) << "AppStartup.dataFileMax 10\n";
  const int port = Start();
  ASSERT_GT(port, 0) << apptest::FileText(dir / "out.txt") << apptest::FileText(dir / "err.txt");
  Browser b(port);
  EXPECT_TRUE(b.Example("Einzelpraxis2").Has("Beispiel geladen und aktiviert"));
  EXPECT_TRUE(b.Copy().Has("Kalkulation kopiert"));
}

TEST_F(AppDataFileCap, TwoThousandCopiesFitTheDefaultCap) {
  const int port = Start();
  ASSERT_GT(port, 0) << apptest::FileText(dir / "out.txt") << apptest::FileText(dir / "err.txt");
  Browser b(port);
  ASSERT_TRUE(b.Example("Einzelpraxis3").Has("Beispiel geladen und aktiviert"));
  const std::size_t loaded = Data().size();
  ASSERT_TRUE(b.Copy().Has("Kalkulation kopiert"));
  // The growth caused by one copy, measured after one real copy of the loaded example.
  const std::size_t perCopy = Data().size() - loaded;
  EXPECT_GT(perCopy, 0u);
  // The loaded data plus 2000 copies of that size must stay below the default cap.
  EXPECT_LT(loaded + 2000 * perCopy, static_cast<std::size_t>(AppStartup::dataFileMaxDefault));
}

// A name beyond the 16-bit characters (which the name form does not take yet) is
// named as well: "_" in ASCII, its four UTF-8 bytes in full.
TEST(AppDownloadName, ACharacterBeyondSixteenBitsIsOneUnderscoreAndFourBytes) {
  // The one character beyond 16 bits takes two UTF-16 units here.
  const std::u16string name = u"Praxis \U0001F9B7 Lächeln";
  RuduzedoWebHttp::Response rs;
  rs.httpVersion = u"HTTP/1.1";
  rs.statusCode = 200;
  rs.reasonPhrase = u"OK";
  AppServlet::detail::Attachment(rs.contentDisposition,
                                 AppServlet::detail::AsciiName(name, u".txt"), name, u".txt");
  // The response is written into a file in memory and its bytes are read back one by one, so the
  // test sees the header as it would be sent.
  auto f = RuduzedoFiles::MemFileNew();
  RuduzedoWebHttp::Writer w;
  w.ConnectTo(f);
  w.Write(&rs);
  std::string bytes;
  auto rd = f->RdNew();
  for (int i = 0; i < f->Len(); ++i) bytes += static_cast<char>(rd->Read());
  // The two UTF-16 units become a single "_" in the ASCII name and four percent-encoded UTF-8
  // bytes in the full one, while ä becomes "ae" and "%C3%A4".
  EXPECT_NE(bytes.find("\r\nContent-Disposition: attachment; filename=\"Praxis _ Laecheln.txt\"; "
                       "filename*=UTF-8''Praxis%20%F0%9F%A6%B7%20L%C3%A4cheln.txt\r\n"),
            std::string::npos)
      << bytes;
  // Nothing left: "Kalkulation".
  EXPECT_EQ(AppServlet::detail::AsciiName(u"", u".csv"), u"Kalkulation.csv");
}

}  // namespace
