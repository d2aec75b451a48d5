// What every page of the calculator carries around its content: German as its language,
// as an XHTML document to the browsers that take one, the width of the device, and a
// first link past the menu to the form.
#include <gtest/gtest.h>

#include "tests/app/AppProgram.h"

namespace {

using apptest::Reply;

class AppPageFrame : public apptest::RunningProgram {};

Reply Page(int port, const std::string& path, const std::string& accept) {
  return apptest::Exchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + accept +
                                     "Connection: close\r\n\r\n");
}

TEST_F(AppPageFrame, GermanForEveryBrowserAndXmlWhereTheBrowserTakesIt) {
  const std::string chromium =
      "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n";
  struct {
    std::string accept;
    std::string type;
  } cases[] = {
      {chromium, "application/xhtml+xml; charset=utf-8"},
      {"Accept: text/html\r\n", "text/html; charset=utf-8"},
      {"", "text/html; charset=utf-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.accept);
    Reply r = Page(port, "/app", c.accept);
    ASSERT_EQ(r.status, 200) << r.head;
    EXPECT_EQ(r.Header("Content-Type"), c.type);
    EXPECT_EQ(r.Header("Content-Language"), "de");
    EXPECT_EQ(r.Header("Vary"), "Accept");
    EXPECT_TRUE(r.Has("<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"de\">")) << r.body;
    EXPECT_TRUE(
        r.Has("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />"));
    // The skip link comes before any other link of the body.
    const std::size_t body = r.body.find("<body");
    const std::size_t skip = r.body.find("<p class=\"skip\"><a href=\"#form\">Zum Inhalt</a></p>");
    ASSERT_NE(skip, std::string::npos);
    EXPECT_LT(body, skip);
    EXPECT_EQ(r.body.find("<a ", body), r.body.find("<a href=\"#form\"", body));
    EXPECT_NE(r.body.find("<form id=\"form\""), std::string::npos);
  }
}

}  // namespace
