#pragma once
// Test support: the packed executable (build/praxoria) run in a folder of its own, as a
// user starts it, and a small HTTP client that keeps the calculator's session.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/Launch.h"
#include "tests/support/Loopback.h"
#include "tests/support/XmlLint.h"

namespace apptest {

namespace fs = std::filesystem;
using TestLaunch::Clock;
using TestLaunch::FileText;
using TestLaunch::patience;

struct Reply {
  int status = 0;
  std::string head;  // status line and header fields
  std::string body;

  bool Has(const std::string& s) const { return body.find(s) != std::string::npos; }
  std::string Header(const std::string& name) const {
    std::smatch m;
    std::regex re("\r\n" + name + ": ([^\r]*)", std::regex::icase);
    return std::regex_search(head, m, re) ? m[1].str() : std::string();
  }
};

inline std::string UrlEncode(const std::string& s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

using Fields = std::vector<std::pair<std::string, std::string>>;

// One request on a fresh connection; the whole answer.
inline Reply Exchange(int port, const std::string& request) {
  Reply r;
  std::string raw = TestLoopback::Exchange(port, request, patience);
  std::size_t at = raw.find("\r\n\r\n");
  if (at == std::string::npos) return r;
  r.head = raw.substr(0, at);
  r.body = raw.substr(at + 4);
  if (r.head.size() > 12) r.status = std::atoi(r.head.c_str() + 9);
  return r;
}

// The calculator as a browser that prefers German sees it: one session.
class Browser {
 public:
  explicit Browser(int port) : port_(port) {}

  int session = 0;

  Reply Get(const std::string& path) {
    std::string p = path;
    if (session > 0) p += (p.find('?') == std::string::npos ? "?" : "&") + SessionField();
    return Keep(Exchange(port_, "GET " + p + " HTTP/1.1\r\n" + Headers() + "\r\n"));
  }

  Reply Post(const std::string& path, const Fields& fields) {
    std::string body = SessionField();
    for (const auto& [k, v] : fields) body += "&" + UrlEncode(k) + "=" + UrlEncode(v);
    return Keep(Exchange(port_, "POST " + path + " HTTP/1.1\r\n" + Headers() +
                                    "Content-Type: application/x-www-form-urlencoded\r\n"
                                    "Content-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body));
  }

  // Loads the packed example `name` as a user does: its page, then its button.
  Reply Example(const std::string& name) {
    Get("/app/beispiel/" + name);
    return Post("/app/beispiel/" + name, {{"c-ok", ""}});
  }

  // Copies the selected calculation as a user does: its page, then its button.
  Reply Copy() {
    Get("/app/kalkulation/copy");
    return Post("/app/kalkulation/copy", {{"c-ok", ""}});
  }

  // A multipart form with the file `content` in the field `fileField`.
  Reply Upload(const std::string& path, const std::string& fileField, const std::string& fileName,
               const std::string& content, const Fields& fields) {
    const std::string b = "----praxoriaTestBoundary7MA4YWxk";
    std::string body;
    auto part = [&](const std::string& name, const std::string& value) {
      body += "--" + b + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
              value + "\r\n";
    };
    part("session", std::to_string(session));
    for (const auto& [k, v] : fields) part(k, v);
    body += "--" + b + "\r\nContent-Disposition: form-data; name=\"" + fileField +
            "\"; filename=\"" + fileName + "\"\r\nContent-Type: text/plain\r\n\r\n" + content +
            "\r\n--" + b + "--\r\n";
    return Keep(Exchange(port_, "POST " + path + " HTTP/1.1\r\n" + Headers() +
                                    "Content-Type: multipart/form-data; boundary=" + b +
                                    "\r\nContent-Length: " + std::to_string(body.size()) +
                                    "\r\n\r\n" + body));
  }

 private:
  std::string SessionField() const { return "session=" + std::to_string(session); }
  static std::string Headers() {
    return "Host: 127.0.0.1\r\nConnection: close\r\nAccept-Language: de-DE,de;q=0.9\r\n";
  }
  Reply Keep(Reply r) {
    std::smatch m;
    static const std::regex re("name=\"session\" value=\"([0-9]+)\"");
    if (session == 0 && std::regex_search(r.body, m, re)) session = std::stoi(m[1].str());
    return r;
  }
  int port_;
};

// Runs xmllint on a page; "" when it is valid XHTML 1.1, else the messages. The
// manual link's target attribute is the one accepted deviation and is taken out first.
inline std::string XhtmlProblems(const std::string& page, const fs::path& dir) {
  std::string p = page;
  const std::string target = " target=\"_blank\"";
  for (std::size_t at; (at = p.find(target)) != std::string::npos;) p.erase(at, target.size());
  return XmlProblems(p, dir);
}

// A copy of build/praxoria in a temporary folder, run with its outputs in files.
class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = TestLaunch::ProgramCopy("app");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    if (pid > 0) Stop();
    fs::remove_all(dir);
  }

  // Starts the program and waits for its server; the port, 0 on failure.
  int Start(const std::vector<std::string>& args = {}) {
    fs::remove(dir / "out.txt");  // a previous run's line must not count
    pid = TestLaunch::Launch(dir, args);
    const int port = TestLaunch::AwaitNumber(dir / "out.txt", "WebServer started on 127.0.0.1:");
    if (port == 0) return 0;
    // The server announces itself before the calculator has read its data file; the
    // first answer comes once start-up is complete.
    Exchange(port,
             "GET /docs/default.css HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    return port;
  }

  // Stops the program as a user does (SIGTERM); its exit status.
  int Stop() {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Data() const { return FileText(dir / "Kalkulationen.txt"); }

  fs::path dir;
  pid_t pid = -1;
};

// A program started for each test of the fixture; `port` is where it answers.
class RunningProgram : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    port = Start();
    ASSERT_GT(port, 0) << FileText(dir / "out.txt") << FileText(dir / "err.txt");
  }

  // Every page of the flows must be valid XHTML 1.1.
  void Valid(const Reply& r, const std::string& what) {
    EXPECT_EQ(XhtmlProblems(r.body, dir), "") << what << "\n" << r.body;
  }

  // A new calculation named `name`, selected in the browser's session.
  Reply NewKalk(Browser& b, const std::string& name) {
    b.Get("/app/kalkulation/edit/0");
    return b.Post("/app/kalkulation/edit/q", {{"c-id", "0"}, {"c-name", name}, {"c-save", "x"}});
  }

  // Saves the staff form with `values`.
  Reply SavePerson(Browser& b, Fields values) {
    values.push_back({"c-save", "x"});
    return b.Post("/app/personal/edit/q", values);
  }

  // The staff form's values for a new person.
  static Fields NewPerson(const std::string& typ, const std::string& name,
                          const std::string& kosten, const std::string& tage,
                          const std::string& woStd) {
    return {{"c-id", "0"},        {"c-typ", typ},   {"c-name", name},
            {"c-kosten", kosten}, {"c-tage", tage}, {"c-woStd", woStd}};
  }

  // Saves a new investment named `name`: 10,000.00 over 3 years, 5,000.00 of it
  // borrowed at 4,5 %.
  Reply SaveChair(Browser& b, const std::string& name) {
    return b.Post("/app/erweiterung/edit/q", {{"c-id", "0"},
                                              {"c-name", name},
                                              {"c-summe", "10000"},
                                              {"c-afa", "3"},
                                              {"c-fkSumme", "5000"},
                                              {"c-fkZins", "4,5"},
                                              {"c-save", "x"}});
  }

  int port = 0;
};

// The label and amount cells of the evaluation table, labels without the indentation.
inline std::map<std::string, std::string> Rows(const std::string& page) {
  std::map<std::string, std::string> rows;
  static const std::regex re(
      "<td(?: title=\"[^\"]*\")?>(?:&nbsp;)*([^<]*)</td>\\s*<td[^>]*>([^<]*)</td>");
  for (std::sregex_iterator it(page.begin(), page.end(), re), end; it != end; ++it) {
    rows[(*it)[1].str()] = (*it)[2].str();
  }
  return rows;
}

// The ids of the links "<path>/<id>?" of the page; the links to new objects (id 0)
// are left out.
inline std::vector<int> LinkIds(const std::string& page, const std::string& path) {
  std::vector<int> ids;
  std::regex re(path + "/([0-9]+)\\?");
  for (std::sregex_iterator it(page.begin(), page.end(), re), end; it != end; ++it) {
    int id = std::stoi((*it)[1].str());
    if (id > 0) ids.push_back(id);
  }
  return ids;
}

// A page's text with the five escapes of its markup undone.
inline std::string Unescaped(const std::string& s) {
  static const std::pair<std::string, char> entities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&amp;", '&'}};
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    bool done = false;
    for (const auto& [entity, c] : entities) {
      if (s.compare(i, entity.size(), entity) != 0) continue;
      out += c;
      i += entity.size();
      done = true;
      break;
    }
    if (!done) out += s[i++];
  }
  return out;
}

// What a browser submits from the page's form: every named input that is not a button,
// with its value as shown; `changes` replace values by name, and `button` is pressed.
inline Fields Submission(const std::string& page, const std::map<std::string, std::string>& changes,
                         const std::string& button) {
  Fields f;
  static const std::regex input("<input ([^>]*)/>");
  static const std::regex name("\\bname=\"([^\"]*)\""), value("\\bvalue=\"([^\"]*)\""),
      type("\\btype=\"([^\"]*)\"");
  for (std::sregex_iterator it(page.begin(), page.end(), input), end; it != end; ++it) {
    const std::string attrs = (*it)[1].str();
    std::smatch n, v, t;
    if (!std::regex_search(attrs, n, name)) continue;
    if (std::regex_search(attrs, t, type) && t[1].str() == "submit") continue;
    const auto change = changes.find(n[1].str());
    std::string shown = std::regex_search(attrs, v, value) ? Unescaped(v[1].str()) : "";
    f.push_back({n[1].str(), change != changes.end() ? change->second : shown});
  }
  f.push_back({button, "x"});
  return f;
}

}  // namespace apptest
