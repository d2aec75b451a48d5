// What the user types into the calculator comes back the same, however often the form
// is saved, and shows as typed in headings, tables and status lines.
#include "app/AppServlet.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/app/AppCrawl.h"

namespace {

using apptest::Browser;
using apptest::Reply;

class AppEscape : public apptest::Program {};

// The edit form of the calculation on `page`, as the browser would submit it with save.
appcrawl::Form EditForm(const std::string& page) {
  for (const appcrawl::Form& f : appcrawl::Forms(page)) {
    for (const auto& [name, value] : f.fields) {
      if (name == "c-name") return f;
    }
  }
  ADD_FAILURE() << "no edit form in\n" << page;
  return {};
}

// `s` as the pages write a one-line text: markup characters as references.
std::string Escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

std::string FieldValue(const appcrawl::Form& f, const std::string& name) {
  for (const auto& [n, v] : f.fields) {
    if (n == name) return v;
  }
  return "<missing>";
}

TEST_F(AppEscape, ANameStaysAsTypedOverRepeatedSavesAndShowsAsTyped) {
  int port = Start();
  ASSERT_GT(port, 0) << apptest::FileText(dir / "err.txt");
  const std::string typed[] = {"Fee &amp; Co <b>", "a &lt; b", "\xE2\x82\xAC & \xC3\xBC \"x\"",
                               "]]> <!-- &#9; -->"};
  for (const std::string& t : typed) {
    Browser b(port);
    b.Get("/app/kalkulation/edit/0");
    Reply saved =
        b.Post("/app/kalkulation/edit/q", {{"c-id", "0"}, {"c-name", t}, {"c-save", "x"}});
    ASSERT_TRUE(saved.Has("Objekt gespeichert")) << saved.body;
    // The list links the calculation under its name; the cell shows it as typed.
    const std::string list = b.Get("/app/kalkulation").body;
    std::size_t cell = list.find("\">" + Escaped(t) + "</a>");
    ASSERT_NE(cell, std::string::npos) << list;
    const std::string select = "/app/kalkulation/select/";
    std::size_t from = list.rfind(select, cell);
    ASSERT_NE(from, std::string::npos);
    from += select.size();
    const std::string id = list.substr(from, list.find('?', from) - from);
    const std::string edit = "/app/kalkulation/edit/" + id;
    for (int save = 0; save < 3; ++save) {
      Reply page = b.Get(edit);
      EXPECT_EQ(apptest::XhtmlProblems(page.body, dir), "") << t;
      appcrawl::Form f = EditForm(page.body);
      ASSERT_EQ(FieldValue(f, "c-name"), t) << "save " << save;
      appcrawl::Fields fields = f.fields;
      fields.push_back({"c-save", "x"});
      Reply again = b.Post(f.action, fields);
      ASSERT_TRUE(again.Has("Objekt gespeichert")) << again.body;
      // The heading names the selected calculation as typed.
      std::size_t h = again.body.find("<span style=\"font-size:smaller\">");
      ASSERT_NE(h, std::string::npos);
      h = again.body.find('>', h) + 1;
      EXPECT_EQ(appcrawl::XmlText(again.body.substr(h, again.body.find('<', h) - h)), t);
    }
    // The status line of the delete step asks about the name as typed.
    Reply ask = b.Post("/app/kalkulation/edit/q", {{"c-id", id}, {"c-name", t}, {"c-delete", "x"}});
    EXPECT_TRUE(ask.Has("Kalkulation \xE2\x80\x9E" + Escaped(t) + "\xE2\x80\x9C")) << ask.body;
    EXPECT_EQ(apptest::XhtmlProblems(ask.body, dir), "");
  }
}

}  // namespace
