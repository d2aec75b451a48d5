// Every page of the calculator, reached as a browser reaches it, is valid XHTML 1.1:
// the packed executable is crawled within one session, following every link and
// submitting every form with the values it shows. PRAXORIA_CRAWL_TRACE=1 in the
// environment prints every step with its status and the selection it ran under.
#include "tests/app/AppCrawl.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <set>

namespace {

namespace fs = std::filesystem;
using appcrawl::Form;
using apptest::Fields;
using apptest::Reply;

// A bound on requests, far above what the crawl needs, so that a page that keeps
// producing new links cannot make the test run on.
constexpr int maxRequests = 400;
// How often the crawl may go back to one calculation to finish its pages.
constexpr int maxReturns = 5;
// Links under these paths lead to the page that adds a fresh copy of an example, or of
// the selected calculation, and its form adds it, each time. They are followed and
// submitted once, not from every calculation: the copies would only repeat the same
// pages, and calculations of equal name would be indistinguishable.
constexpr std::string_view loadsACopy[] = {"/app/beispiel/", "/app/kalkulation/copy"};

bool LoadsACopy(const std::string& path) {
  for (std::string_view p : loadsACopy) {
    if (path.rfind(p, 0) == 0) return true;
  }
  return false;
}
// Matches every selection.
const std::string anywhere = "*";

// One thing a browser can do: follow a link or submit a form with one of its buttons.
struct Step {
  std::string method = "GET";
  std::string path;  // without the session field
  std::string enctype;
  Fields fields;  // without the session field; includes the pressed button
  std::vector<std::string> files;
  bool form = false;
  bool remove = false;  // presses a delete button
  std::string origin;   // the selected calculation of the page the step was found on

  std::string Key() const {
    std::string k = origin + "\n" + method + " " + path + " " + enctype;
    for (const auto& [n, v] : fields) k += "\n" + n + "=" + v;
    return k;
  }
  std::string Show() const {
    std::string s = method + " " + path;
    if (form) {
      s += " {";
      for (const auto& [n, v] : fields) s += " " + n + "=" + v;
      s += " }";
    }
    return s;
  }
};

// The path and query without any "session" field.
std::string WithoutSession(const std::string& url) {
  const std::size_t q = url.find('?');
  if (q == std::string::npos) return url;
  std::string out = url.substr(0, q), sep = "?";
  std::istringstream in(url.substr(q + 1));
  for (std::string item; std::getline(in, item, '&');) {
    if (item.empty() || item.rfind("session=", 0) == 0) continue;
    out += sep + item;
    sep = "&";
  }
  return out;
}

std::string Encoded(const Fields& fields) {
  std::string s;
  for (const auto& [k, v] : fields) {
    s += (s.empty() ? "" : "&") + apptest::UrlEncode(k) + "=" + apptest::UrlEncode(v);
  }
  return s;
}

// The name of the selected calculation on a calculator page ("" when none is
// selected); `known` for pages without the calculator's header.
std::string Selection(const std::string& page, const std::string& known) {
  const std::size_t head = page.find("<div id=\"head\">");
  if (head == std::string::npos) return known;
  const std::size_t end = page.find("</h1></div>", head);
  const std::string open = "<span style=\"font-size:smaller\">";
  const std::size_t at = page.find(open, head);
  if (at == std::string::npos || at > end) return "";
  const std::size_t from = at + open.size(), to = page.find("</span>", from);
  if (to == std::string::npos) return "";
  return appcrawl::XmlText(std::string_view(page).substr(from, to - from));
}

class Crawler {
 public:
  Crawler(int port, fs::path pages) : port_(port), pages_(std::move(pages)) {
    fs::create_directories(pages_);
  }

  // The link's place in the catalog (0 for a link off this server).
  std::size_t AddLink(const std::string& base, const std::string& href) {
    const std::string path = appcrawl::Resolve(base, href);
    if (path.empty()) return 0;
    Step s;
    s.path = WithoutSession(path);
    s.origin = LoadsACopy(s.path) ? anywhere : state_;
    return Add(s);
  }

  // Follows the link now (and under the current selection not again).
  void Follow(const std::string& path) { VisitCatalog(AddLink("/", path)); }

  // Runs the catalog: every link and form while the calculation its page showed is
  // selected again, as a browser would follow it from that page; delete buttons last
  // and once per kind of form.
  void Run() {
    while (requests < maxRequests) {
      if (Pending(state_)) {
        VisitCatalog(cursor_[state_]++);
        continue;
      }
      if (ReturnToPending() || PressNextDelete()) continue;
      complete = true;
      break;
    }
    left = catalog_.size() - done_.size() + deletes_.size();
  }

  int requests = 0, validated = 0;
  std::size_t left = 0;  // steps found on pages of a selection that could not be restored
  bool complete = false;
  std::vector<std::string> failures;
  std::set<std::string> visited, states, pressed;  // paths; names of selected calculations

 private:
  // Fetches one step and learns from its answer.
  void Visit(const Step& s) {
    ++requests;
    const Reply r = apptest::Exchange(port_, Request(s));
    visited.insert(s.path.substr(0, s.path.find('?')));
    if (std::getenv("PRAXORIA_CRAWL_TRACE")) {
      std::cout << r.status << " [" << state_ << "] " << s.Show() << "\n";
    }
    if (r.status == 0) return Fail(s, "no answer");
    // Every link and form comes from a page as it was shown: none may be refused. An
    // error page must still be valid.
    if (r.status >= 400) Fail(s, "status " + std::to_string(r.status) + "\n" + r.body);
    if (r.status >= 300 && r.status < 400) AddLink(s.path, r.Header("Location"));
    const std::string type = r.Header("Content-Type");
    if (type.rfind("text/html", 0) != 0 && type.rfind("application/xhtml+xml", 0) != 0) return;
    Validate(s, r.body);
    AdoptSession(s, r.body);
    const std::string before = state_;
    state_ = Selection(r.body, state_);
    states.insert(state_);
    if (state_ != before && !s.form) entry_[state_] = s.Key();
    for (const std::string& href : appcrawl::Links(r.body)) AddLink(s.path, href);
    for (const Form& f : appcrawl::Forms(r.body)) AddForm(s.path, f);
  }

  std::string Request(const Step& s) const {
    static const std::string boundary = "----praxoriaCrawlBoundary";
    const std::string head =
        "Host: 127.0.0.1\r\nConnection: close\r\nAccept-Language: de-DE,de;q=0.9\r\n";
    Fields fields = s.fields;
    if (session_ != "") fields.insert(fields.begin(), {"session", session_});
    if (s.method == "GET") {
      // A form's values replace the query of its action, as in a browser.
      std::string url = s.form ? s.path.substr(0, s.path.find('?')) : s.path;
      const std::string query = Encoded(fields);
      if (!query.empty()) url += (url.find('?') == std::string::npos ? "?" : "&") + query;
      return "GET " + url + " HTTP/1.1\r\n" + head + "\r\n";
    }
    const bool multipart = s.enctype == "multipart/form-data";
    const std::string body =
        multipart ? appcrawl::Multipart(fields, s.files, boundary) : Encoded(fields);
    const std::string type = multipart ? "multipart/form-data; boundary=" + boundary
                                       : "application/x-www-form-urlencoded";
    return "POST " + s.path + " HTTP/1.1\r\n" + head + "Content-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }

  void Fail(const Step& s, const std::string& why) { failures.push_back(s.Show() + ": " + why); }

  void Validate(const Step& s, const std::string& body) {
    ++validated;
    const fs::path file = pages_ / (std::to_string(validated) + ".xhtml");
    const std::string errors = appcrawl::XhtmlErrors(body, file);
    if (!errors.empty()) Fail(s, "invalid XHTML 1.1\n" + errors);
  }

  // The first page names the session; every later page must show the same one.
  void AdoptSession(const Step& s, const std::string& body) {
    std::smatch m;
    static const std::regex re("name=\"session\" value=\"([0-9]+)\"");
    if (!std::regex_search(body, m, re)) return;
    if (session_ == "") session_ = m[1].str();
    if (m[1].str() != session_) Fail(s, "the page belongs to session " + m[1].str());
  }

  void AddForm(const std::string& base, const Form& f) {
    Step s;
    s.form = true;
    s.method = f.method == "post" || f.method == "POST" ? "POST" : "GET";
    s.path = WithoutSession(appcrawl::Resolve(base, f.action.empty() ? base : f.action));
    s.origin = LoadsACopy(s.path) ? anywhere : state_;
    s.enctype = f.enctype;
    s.files = f.files;
    for (const auto& field : f.fields) {
      if (field.first != "session") s.fields.push_back(field);
    }
    if (f.submits.empty()) {
      Add(s);
      return;
    }
    for (const auto& button : f.submits) {
      Step b = s;
      b.fields.push_back(button);
      b.remove = button.first.find("delete") != std::string::npos;
      Add(b);
    }
  }

  std::size_t Add(const Step& s) {
    if (s.remove) {
      // One press per form kind: each deletes the object its form shows.
      const std::string kind = s.path + " " + s.fields.back().first;
      if (deleteKinds_.insert(kind).second) deletes_.push_back(s);
      return 0;
    }
    const auto [it, added] = index_.insert({s.Key(), catalog_.size()});
    if (added) catalog_.push_back(s);
    return it->second;
  }

  void VisitCatalog(std::size_t i) {
    done_.insert(i);
    Visit(catalog_[i]);
  }

  static bool Applies(const Step& s, const std::string& st) {
    return s.origin == st || s.origin == anywhere;
  }

  bool Pending(const std::string& st) {
    std::size_t& c = cursor_[st];
    while (c < catalog_.size() && (!Applies(catalog_[c], st) || done_.count(c))) ++c;
    return c < catalog_.size();
  }

  // Goes back, by the link that last led there, to a calculation with steps left.
  bool ReturnToPending() {
    for (const auto& [st, key] : entry_) {
      if (st == state_ || returns_[st] >= maxReturns || !index_.count(key) || !Pending(st)) {
        continue;
      }
      ++returns_[st];
      VisitCatalog(index_.at(key));
      return true;
    }
    return false;
  }

  // Deleting a calculation removes everything in it, so that button comes last.
  bool PressNextDelete() {
    auto whole = [](const Step& s) { return s.path.rfind("/app/kalkulation/", 0) == 0; };
    std::stable_sort(deletes_.begin(), deletes_.end(),
                     [&](const Step& a, const Step& b) { return !whole(a) && whole(b); });
    for (auto it = deletes_.begin(); it != deletes_.end(); ++it) {
      const Step d = *it;
      if (d.origin != state_ && entry_.count(d.origin) && index_.count(entry_[d.origin]) &&
          returns_[d.origin] < maxReturns) {
        ++returns_[d.origin];
        VisitCatalog(index_.at(entry_[d.origin]));
        return true;
      }
      deletes_.erase(it);
      if (d.origin != state_) return true;  // its calculation cannot be reached again
      pressed.insert(d.path);
      Visit(d);
      return true;
    }
    return false;
  }

  int port_;
  fs::path pages_;
  std::string session_;
  std::vector<Step> catalog_, deletes_;
  std::map<std::string, std::size_t> index_;
  std::set<std::string> deleteKinds_;
  std::map<std::string, std::size_t> cursor_;
  std::set<std::size_t> done_;
  std::map<std::string, int> returns_;
  std::string state_;                         // the selected calculation's name
  std::map<std::string, std::string> entry_;  // name -> key of the link that last led there
};

TEST(AppCrawlScanner, FormsAndLinksAreWhatABrowserSubmitsAndFollows) {
  const std::string page =
      "<body><form id=\"form\" action=\"/app/x/q\" method=\"post\" "
      "enctype=\"multipart/form-data\"><div>\n"
      "<input type=\"hidden\" name=\"session\" value=\"7\" />\n"
      "<input name=\"a\" value=\"1 &amp; 2 &#x20AC;\" maxlength=\"9\" />\n"
      "<input type=\"checkbox\" name=\"on\" checked=\"checked\" />"
      "<input type=\"checkbox\" name=\"off\" value=\"1\" />\n"
      "<input name=\"gone\" value=\"d\" disabled=\"disabled\" /><input value=\"no name\" />\n"
      "<select name=\"s\"><option value=\"1\">eins</option>"
      "<option selected=\"selected\" value=\"2\">zwei</option></select>\n"
      "<select name=\"t\"><option>erste &lt;1&gt;</option><option>zweite</option></select>\n"
      "<textarea name=\"ta\" rows=\"2\" cols=\"9\">a&lt;b\nc</textarea><textarea "
      "name=\"e\"></textarea>\n"
      "<input type=\"file\" name=\"f\" />\n"
      "<!-- <input name=\"commented\" /> -->\n"
      "<input type=\"submit\" name=\"save\" value=\"Speichern\" />"
      "<input type=\"submit\" name=\"delete\" value=\"L\xC3\xB6schen\" disabled=\"disabled\" />"
      "<input type=\"submit\" value=\"without a name\" /><input type=\"reset\" name=\"r\" />\n"
      "</div></form>\n"
      "<form action=\"\"><div><input name=\"q\" value=\"\" /></div></form>\n"
      "<p><a href=\"/app/x?session=7\">x</a><a href=\"#top\">t</a>"
      "<a href=\"http://example.org/\">e</a><a href=\"rel?a=1#f\">r</a>"
      "<a href=\"http://127.0.0.1:81/menu\">m</a><a name=\"top\">no href</a></p></body>";

  const std::vector<Form> forms = appcrawl::Forms(page);
  ASSERT_EQ(forms.size(), 2u);
  const Form& f = forms[0];
  EXPECT_EQ(f.action, "/app/x/q");
  EXPECT_EQ(f.method, "post");
  EXPECT_EQ(f.enctype, "multipart/form-data");
  EXPECT_EQ(f.fields, (Fields{{"session", "7"},
                              {"a", "1 & 2 \xE2\x82\xAC"},
                              {"on", "on"},
                              {"s", "2"},
                              {"t", "erste <1>"},
                              {"ta", "a<b\nc"},
                              {"e", ""}}));
  EXPECT_EQ(f.files, std::vector<std::string>{"f"});
  EXPECT_EQ(f.submits, (Fields{{"save", "Speichern"}}));
  EXPECT_EQ(forms[1].fields, (Fields{{"q", ""}}));

  std::vector<std::string> to;
  for (const std::string& href : appcrawl::Links(page)) {
    to.push_back(appcrawl::Resolve("/app/y/page?session=7", href));
  }
  EXPECT_EQ(to, (std::vector<std::string>{"/app/x?session=7", "", "", "/app/y/rel?a=1", "/menu"}));
  EXPECT_EQ(WithoutSession("/app/x?session=7&a=1"), "/app/x?a=1");
  EXPECT_EQ(WithoutSession("/app/x?a=1&session=7"), "/app/x?a=1");
}

// The validator forgives the manual link's target and nothing else.
TEST(AppCrawlValidator, OnlyTheManualLinksTargetIsAccepted) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xmllint";
  const fs::path dir = TempFolder("praxoria-crawl");
  ASSERT_FALSE(dir.empty());
  auto page = [](const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
           "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head>\n"
           "<body>\n" +
           body + "\n</body></html>\n";
  };
  const std::string manual =
      "<ul><li><a href=\"/docs/Handbuch.pdf\" target=\"_blank\">im PDF-Format</a></li></ul>";
  const struct {
    std::string body;
    std::string expected;  // a part of the messages; "" for a valid page
  } rows[] = {
      {"<p>valid</p>", ""},
      {manual, ""},
      {manual + "\n" + manual, ""},
      {"<p><a href=\"/app\" target=\"_blank\">x</a></p>", "attribute target"},
      {manual + "\n<p><a href=\"/docs/Other.pdf\" target=\"_blank\">x</a></p>", "attribute target"},
      {manual + "\n<ul><p>not an item</p></ul>", "does not follow the DTD"},
      {"<p>not closed", "parser error"},
      {"<p><b>1</b><font>2</font></p>", "No declaration for element font"},
  };
  for (const auto& row : rows) {
    const std::string errors = appcrawl::XhtmlErrors(page(row.body), dir / "page.xhtml");
    if (row.expected.empty()) {
      EXPECT_EQ(errors, "") << row.body;
    } else {
      EXPECT_NE(errors.find(row.expected), std::string::npos) << row.body << "\n" << errors;
    }
  }
  fs::remove_all(dir);
}

class AppCrawl : public apptest::Program {};

TEST_F(AppCrawl, EveryPageReachableInOneSessionIsValidXhtml) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xmllint";
  const int port = Start();
  ASSERT_GT(port, 0) << apptest::FileText(dir / "out.txt") << apptest::FileText(dir / "err.txt");

  Crawler c(port, dir / "pages");
  c.Follow("/app");
  // The default servlet's pages: the start page, the menu and every include page; they
  // are visited before the examples' forms select a calculation.
  for (const char* path : {"/", "/menu"}) c.AddLink("/", path);
  for (const auto& e :
       fs::directory_iterator(fs::path(PRAXORIA_SOURCE_DIR) / "app/resources/App/HtInclude")) {
    c.AddLink("/", "/info/Hilfe/" + e.path().filename().string());
  }
  for (const char* path : {"/app/beispiel/Einzelpraxis2", "/app/beispiel/Einzelpraxis3"}) {
    c.Follow(path);
  }
  c.Run();

  std::cout << "[ crawl    ] " << c.requests << " requests, " << c.validated
            << " XHTML pages validated, " << c.states.size() << " selections, "
            << (c.complete ? "complete" : "stopped at the bound") << ", " << c.left
            << " steps left in selections that could not be restored\n";

  for (const std::string& f : c.failures) ADD_FAILURE() << f;
  EXPECT_FALSE(fs::exists(dir / "Traps")) << "trap reports were written";
  const std::string err = apptest::FileText(dir / "err.txt");
  EXPECT_EQ(err.find("runtime error:"), std::string::npos) << err;  // the sanitizer build
  EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;

  // The crawl reached what it must reach, so that few failures cannot mean few pages.
  EXPECT_TRUE(c.states.count("Einzelpraxis 2 Behandlungsstühle"));
  EXPECT_TRUE(c.states.count("Einzelpraxis 3 Behandlungsstühle"));
  for (const char* path :
       {"/", "/menu", "/info/Hilfe/start.html", "/app/kalkulation", "/app/kalkulation/edit/q",
        "/app/kalkulation/upload", "/app/umsatz/q", "/app/kosten/q", "/app/personal/edit/q",
        "/app/erweiterung/edit/q", "/app/auswertung/1", "/app/auswertung/2", "/app/auswertung/3",
        "/app/auswertung/q", "/app/betriebsvergleich"}) {
    EXPECT_TRUE(c.visited.count(path)) << path;
  }
  EXPECT_EQ(c.pressed, (std::set<std::string>{"/app/kalkulation/edit/q", "/app/personal/edit/q",
                                              "/app/erweiterung/edit/q"}));
}

}  // namespace
