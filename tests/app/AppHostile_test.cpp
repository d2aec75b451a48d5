// The running calculator against hostile paths and markup in everything it echoes.
#include "app/AppStartup.h"

#include <gtest/gtest.h>

#include "tests/app/AppProgram.h"

namespace {

using apptest::Browser;
using apptest::Reply;

class AppHostile : public apptest::Program {};

// A file beside the program and one outside its folders must stay out of reach, however
// the path is spelled: a clean refusal or the normal page, never the file.
TEST_F(AppHostile, NoPathReachesAFileOutsideTheServedFolders) {
  apptest::fs::create_directories(dir);
  std::ofstream(dir / "Geheim.txt", std::ios::binary) << "GEHEIM-7731";
  int port = Start();
  ASSERT_GT(port, 0) << apptest::FileText(dir / "err.txt");
  const char* paths[] = {
      "/docs/../Geheim.txt",
      "/docs/%2e%2e/Geheim.txt",
      "/docs/..%2fGeheim.txt",
      "/docs/..%5cGeheim.txt",
      "/docs/..\\Geheim.txt",
      "/docs/%2e%2e%2f%2e%2e%2f%2e%2e%2fetc%2fpasswd",
      "/docs//etc/passwd",
      "/docs/%2fetc%2fpasswd",
      "/docs/../../../../etc/passwd",
      "/docs/./../Geheim.txt",
      "/info/../Geheim.txt",
      "/info/%2e%2e/%2e%2e/Geheim.txt",
      "/info//etc/passwd",
      "/docs/Geheim.txt%00.css",
      "/docs/C:/Windows/win.ini",
      "/Geheim.txt",
  };
  for (const char* p : paths) {
    Reply r =
        apptest::Exchange(port, std::string("GET ") + p +
                                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    // "/info" answers with its page frame and no include; "/docs" refuses.
    if (std::string(p).rfind("/docs", 0) == 0) {
      EXPECT_GE(r.status, 400) << p;
    }
    EXPECT_LT(r.status, 500) << p;
    EXPECT_FALSE(r.Has("GEHEIM-7731")) << p;
    EXPECT_FALSE(r.Has("root:")) << p;
  }
  // The served folder itself still works.
  EXPECT_EQ(Browser(port).Get("/docs/default.css").status, 200);
  EXPECT_EQ(Stop(), 0);
}

// Markup sent in paths, queries and form fields comes back escaped, and every such page
// stays valid XHTML.
TEST_F(AppHostile, EchoedInputIsEscaped) {
  int port = Start();
  ASSERT_GT(port, 0) << apptest::FileText(dir / "err.txt");
  const std::string probe = "<script>alert(1)</script>";
  const std::string encoded = "%3Cscript%3Ealert(1)%3C%2Fscript%3E";
  Browser b(port);
  const std::string urls[] = {
      "/docs/" + encoded,         "/info/" + encoded + ".html",       "/app/" + encoded,
      "/app/beispiel/" + encoded, "/app/kalkulation/edit/" + encoded, "/" + encoded,
      "/app?x=" + encoded,
  };
  for (const std::string& u : urls) {
    Reply r = b.Get(u);
    EXPECT_FALSE(r.Has(probe)) << u << "\n" << r.body;
    EXPECT_LT(r.status, 500) << u;
    if (r.Header("Content-Type").find("html") != std::string::npos) {
      EXPECT_EQ(apptest::XhtmlProblems(r.body, dir), "") << u;
    }
  }
  Reply saved = b.Post("/app/kalkulation/edit/q",
                       {{"c-id", "0"}, {"c-name", probe + " & \"Co\""}, {"c-save", "x"}});
  EXPECT_FALSE(saved.Has(probe));
  EXPECT_TRUE(saved.Has("&lt;script&gt;alert(1)&lt;/script&gt; &amp;")) << saved.body;
  EXPECT_EQ(apptest::XhtmlProblems(saved.body, dir), "");
  Reply list = b.Get("/app/kalkulation");
  EXPECT_FALSE(list.Has(probe));
  EXPECT_EQ(apptest::XhtmlProblems(list.body, dir), "");
  Reply staff = b.Post("/app/personal/q", {{"c-edit-v-c-id", "0"},
                                           {"c-edit-v-c-typ", "ZFA"},
                                           {"c-edit-v-c-name", probe},
                                           {"c-edit-v-c-kosten", "<b>"},
                                           {"c-edit-s", "x"}});
  EXPECT_FALSE(staff.Has(probe)) << staff.body;
  EXPECT_FALSE(staff.Has("<b>"));
  EXPECT_EQ(apptest::XhtmlProblems(staff.body, dir), "");
}

}  // namespace
