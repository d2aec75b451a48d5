/*
 * Tests for tables, selection lists and tables, lists, fieldsets and the reset button. Each case
 * builds elements, writes them into a memory text through Written, and compares the HTML, using
 * probes to show the id prefixes passed down to children. Td, Th and Tf create table cells on
 * demand, growing rows and columns and leaving the positions between them null. Writing walks
 * caption, colgroups, head, foot and then the chain of bodies. The last test fills every form
 * element from a submitted query, builds one German page, and validates it with xmllint.
 */
#include "base/web/RuduzedoWebElements2.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/core/RuduzedoStrings.h"
#include "base/core/RuduzedoTexts.h"
#include "base/core/Trap.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/web/RuduzedoWebElementsForms.h"
#include "base/web/RuduzedoWebUtil.h"
#include "tests/support/Probe.h"
#include "tests/support/TrapCode.h"
#include "tests/support/U8.h"
#include "tests/support/XmlLint.h"

using namespace RuduzedoWebElements2;
using RuduzedoWebElements::Element;

namespace {

// Sets ccForm to ccSpace before writing, and returns the written text as UTF-8.
std::string Written(Element& e, std::u16string_view idPrefix) {
  auto text = RuduzedoTexts::MemTextNew();
  Param p;
  p.f.ConnectTo(text);
  p.f.ccForm = RuduzedoTexts::ccSpace;
  e.Write(p, idPrefix);
  return U8(RuduzedoTexts::ToString(text));
}

std::size_t Count(const std::string& s, const std::string& part) {
  std::size_t n = 0;
  // Advances one character past each match, so overlapping matches are counted too.
  for (std::size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
  return n;
}

// ---- Tables ----

TEST(RuduzedoWebElements2Table, CellsAreCreatedOnDemand) {
  auto table = TableNew();
  EXPECT_EQ(table->border, -1);
  // Row 3, column 2 grows the body to 4 rows and that row to 3 columns. Only the requested row and
  // cell are allocated, so TrCount is 1.
  table->Td(3, 2)->child = ProbeNew();
  ASSERT_NE(table->tbody, nullptr);
  ASSERT_EQ(table->tbody->rows.size(), 4u);
  EXPECT_EQ(table->tbody->rows[0], nullptr);
  EXPECT_EQ(table->tbody->rows[2], nullptr);
  EXPECT_EQ(table->tbody->rows[3]->cols.size(), 3u);
  EXPECT_EQ(table->tbody->rows[3]->cols[1], nullptr);
  EXPECT_EQ(table->tbody->TrCount(), 1);
  EXPECT_EQ(table->Td(3, 2), table->tbody->rows[3]->cols[2]) << "the same cell again";
  // The probe's prefix is "c", then "tb-0" for the first body, then row 3 and column 2, then "c"
  // for the cell's child.
  EXPECT_EQ(Written(*table, u"c"),
            "<table>\r\n<tbody>\r\n\t<tr>\r\n\t\t<td>\r\n[c-tb-0-3-2-c]\r\n\t\t</td>\r\n"
            "\t</tr>\r\n</tbody>\r\n</table>\r\n");
}

// Row and cell prefixes are built on the stack for usual lengths and in a string of
// their own beyond; both give the same names.
TEST(RuduzedoWebElements2Table, CellPrefixesOfShortAndLongPrefixes) {
  // Row 12 and column 10 add two-digit parts, so each cell prefix is several characters longer
  // than the prefix given.
  for (std::size_t len : {1, 90, 94, 95, 96, 100, 103, 104, 105, 300}) {
    const std::u16string prefix(len, u'p');
    auto table = TableNew();
    table->Td(12, 10)->child = ProbeNew();
    const std::string written = Written(*table, prefix);
    const std::string want = "[" + U8(prefix) + "-tb-0-12-10-c]";
    EXPECT_NE(written.find(want), std::string::npos) << len << " " << written;
  }
}

TEST(RuduzedoWebElements2Table, WithoutCellsOnlyPrefixAndSuffix) {
  auto table = TableNew();
  table->prefix = ProbeNew();
  table->suffix = ProbeNew();
  table->caption.string.Set(u"Kosten");
  // A table without cells writes only its prefix and suffix; the caption is dropped too.
  EXPECT_EQ(Written(*table, u"c"), "[c-p]\r\n[c-s]\r\n");
  table->tbody = TbodyNew();
  table->tbody->Tr(2);
  EXPECT_EQ(table->tbody->rows.size(), 3u);
  // Rows made by Tr without cells, or holding only skipped cells, still count as a table without
  // cells.
  EXPECT_EQ(Written(*table, u"c"), "[c-p]\r\n[c-s]\r\n") << "rows without cells";
  table->Td(0, 0)->skipWrite = true;
  EXPECT_EQ(Written(*table, u"c"), "[c-p]\r\n[c-s]\r\n") << "only skipped cells";
}

TEST(RuduzedoWebElements2Table, HeaderFooterThenBodies) {
  auto table = TableNew();
  table->border = 0;
  table->summary.Set(u"a \"b\"");
  table->caption.string.Set(u"Cap");
  auto cg = ColgroupNew();
  cg->span = 2;
  cg->col.resize(2);
  cg->col[1].width = u"20%";
  // The null colgroup entry is passed over. The second entry writes its span and one col per
  // entry, with width only where set.
  table->colgroup = {nullptr, cg};
  auto h = table->Th(0, 0);
  h->th = true;
  h->scope = u"col";
  h->child = ProbeNew();
  table->Tf(0, 0)->child = ProbeNew();
  table->Td(0, 0)->child = ProbeNew();
  table->tbody->next = TbodyNew();
  table->tbody->next->Td(0, 0)->child = ProbeNew();
  // The second body points back to the first, and writing stops once the chain returns to it
  // instead of looping.
  table->tbody->next->next = table->tbody;  // a cycle ends where it closes
  table->tbody->next->id.Set(u"second");
  std::string html = Written(*table, u"c");
  // Breaking the cycle afterwards lets the two shared bodies be freed.
  table->tbody->next->next = nullptr;
  // Head and foot cells use "th" and "tf" with no body index. Bodies are numbered along the chain,
  // so the second gives "tb-1". The summary's quotes are escaped, while the caption text is not.
  EXPECT_EQ(
      html,
      "<table border=\"0\" summary=\"a &quot;b&quot;\">\r\n"
      "<caption>Cap</caption>\r\n"
      "<colgroup span=\"2\">\r\n\t<col />\r\n\t<col width=\"20%\" />\r\n</colgroup>\r\n"
      "<thead>\r\n\t<tr>\r\n\t\t<th scope=\"col\">\r\n[c-th-0-0-c]\r\n\t\t</th>\r\n"
      "\t</tr>\r\n</thead>\r\n"
      "<tfoot>\r\n\t<tr>\r\n\t\t<td>\r\n[c-tf-0-0-c]\r\n\t\t</td>\r\n\t</tr>\r\n</tfoot>\r\n"
      "<tbody>\r\n\t<tr>\r\n\t\t<td>\r\n[c-tb-0-0-0-c]\r\n\t\t</td>\r\n\t</tr>\r\n</tbody>\r\n"
      "<tbody id=\"second\">\r\n\t<tr>\r\n\t\t<td>\r\n[c-tb-1-0-0-c]\r\n\t\t</td>\r\n"
      "\t</tr>\r\n</tbody>\r\n"
      "</table>\r\n");
}

TEST(RuduzedoWebElements2Table, CellAttributes) {
  auto table = TableNew();
  auto a = table->Td(0, 0);
  // colspan and rowspan of 1 are not written, and the cell string goes out as is, entities
  // included.
  a->colspan = 1;
  a->rowspan = 1;
  a->string.Set(u"1.234,50&nbsp;&euro;");
  auto b = table->Td(0, 1);
  b->colspan = 2;
  b->rowspan = 3;
  b->align = u"char";
  b->char_ = u',';
  b->abbr.Set(u"x");
  b->class_.Set(u"num");
  // Writing one row directly shows the attribute order: class, abbr, align, char, colspan,
  // rowspan.
  EXPECT_EQ(Written(*table->tbody->rows[0], u"c-r"),
            "\t<tr>\r\n"
            "\t\t<td>1.234,50&nbsp;&euro;</td>\r\n"
            "\t\t<td class=\"num\" abbr=\"x\" align=\"char\" char=\",\" colspan=\"2\" "
            "rowspan=\"3\"></td>\r\n"
            "\t</tr>\r\n");
}

TEST(RuduzedoWebElements2Table, CountsStringsAndResize) {
  auto body = TbodyNew();
  // Each inner list is a row. nullopt still creates a cell but leaves its string void, so row 0
  // has two cells.
  body->StSet({{RuduzedoTypes::SpNew(u"a"), std::nullopt}, {RuduzedoTypes::SpNew(u"c")}});
  ASSERT_EQ(body->rows.size(), 2u);
  EXPECT_EQ(body->Td(0, 0)->string.Str(), u"a");
  EXPECT_TRUE(body->Td(0, 1)->string.IsVoid());
  EXPECT_EQ(body->rows[1]->cols.size(), 1u);
  EXPECT_EQ(body->rows[0]->TdCount(), 2);
  body->Td(0, 0)->skipWrite = true;
  // TdCount leaves out skipped cells, so skipping cell (0,0) drops the count from 2 to 1; TrCount
  // does the same for rows.
  EXPECT_EQ(body->rows[0]->TdCount(), 1);
  body->rows[1]->skipWrite = true;
  EXPECT_EQ(body->TrCount(), 1);

  auto cell = body->Td(1, 0);
  cell->class_.Set(u"sum");
  // ClearString voids every cell string but keeps the cells and their attributes.
  body->ClearString();
  EXPECT_TRUE(cell->string.IsVoid());
  EXPECT_EQ(body->Td(1, 0), cell) << "cells and attributes stay";
  EXPECT_EQ(cell->class_.val, u"sum");

  auto table = TableNew();
  table->tbody = body;
  table->Td(0, 1)->string.Set(u"x");
  table->ClearTbodyString();
  EXPECT_TRUE(body->Td(0, 1)->string.IsVoid());

  // Resize cuts the rows down to 1, and a row's Resize extends it to 5 columns while keeping the
  // existing cells.
  body->Resize(1);
  EXPECT_EQ(body->rows.size(), 1u);
  body->rows[0]->Resize(5);
  EXPECT_EQ(body->rows[0]->cols.size(), 5u);
  EXPECT_NE(body->rows[0]->cols[0], nullptr) << "existing cells are kept";
  // A negative row index traps with code 20, as does WriteTag given the tag "row".
  EXPECT_EQ(TrapCode([&] { body->Td(-1, 0); }), 20);
  EXPECT_EQ(TrapCode([&] {
              Param p;
              body->WriteTag(p, u"c", u"row");
            }),
            20);
}

// ---- Selections ----

RuduzedoWebElements::SelectBase& Fill(RuduzedoWebElements::SelectBase& s, int n) {
  // Entry i gets the i-th capital letter as label and i as value: n = 3 gives A/0, B/1, C/2.
  for (int i = 0; i < n; ++i) {
    std::u16string t(1, static_cast<char16_t>(u'A' + i));
    s.Add(t, RuduzedoStrings::IntToStr(i));
  }
  return s;
}

TEST(RuduzedoWebElements2Select, TableRowsOfCols) {
  auto st = SelectTableNew();
  // An empty selection writes nothing, not even an empty table.
  EXPECT_EQ(Written(*st, u"c-st"), "") << "no entries, nothing at all";
  Fill(*st, 7);
  st->cols = 3;
  st->suffix = ProbeNew();
  std::string html = Written(*st, u"c-st");
  std::vector<std::size_t> cells;
  for (std::size_t at = html.find("<tr>"); at != std::string::npos;
       at = html.find("<tr>", at + 1)) {
    // Counts the cells between each <tr> and the next </tr>. Seven entries in 3 columns give rows
    // of 3, 3 and 1.
    cells.push_back(Count(html.substr(at, html.find("</tr>", at) - at), "<td>"));
  }
  EXPECT_EQ(cells, (std::vector<std::size_t>{3, 3, 1})) << html;
  EXPECT_EQ(Count(html, "</tr>"), 3u);
  // The last entry, index 6, gets id "c-st-6", value "6" and label G.
  EXPECT_NE(html.find("<input type=\"radio\" name=\"c-st\" id=\"c-st-6\" value=\"6\" />"
                      "<label for=\"c-st-6\">G</label></td>"),
            std::string::npos)
      << html;
  const std::string tail = "</table>\r\n<br class=\"select table\" />\r\n[c-st-s]\r\n";
  EXPECT_EQ(html.substr(html.size() - tail.size()), tail) << html;

  st->cols = 0;
  html = Written(*st, u"c-st");
  EXPECT_EQ(Count(html, "<tr>"), 7u) << "cols below 1 count as 1";
}

TEST(RuduzedoWebElements2Select, ListOfRadiosOrCheckboxes) {
  auto sl = SelectListNew();
  Fill(*sl, 2);
  sl->label->string.Set(u"Art");
  // Entry 1 becomes selected and is written with checked.
  sl->Incl(1, 1);
  // The label sits inside the first item and points at the first radio. Without multiple, the
  // entries are radios sharing the name "c-k".
  EXPECT_EQ(Written(*sl, u"c-k"),
            "<ul class=\"select\" id=\"c-k\">\r\n"
            "\t<li><label class=\"select list\" for=\"c-k-0\">Art</label>\r\n"
            "\t<input type=\"radio\" name=\"c-k\" id=\"c-k-0\" value=\"0\" />"
            "<label for=\"c-k-0\">A</label>\t</li>\r\n"
            "\t<li><input type=\"radio\" name=\"c-k\" id=\"c-k-1\" checked=\"checked\" "
            "value=\"1\" /><label for=\"c-k-1\">B</label></li>\r\n"
            "</ul>\r\n");

  // multiple turns radios into checkboxes and labelOutside moves the label before the list. An own
  // id replaces the list's id, while the inputs keep ids built from the prefix.
  sl->multiple = true;
  sl->labelOutside = true;
  sl->id.Set(u"own");
  std::string html = Written(*sl, u"c-k");
  EXPECT_EQ(html.find("<label class=\"select list\" for=\"c-k-0\">Art</label>"), 0u) << html;
  EXPECT_NE(html.find("<ul class=\"select\" id=\"own\">"), std::string::npos) << html;
  EXPECT_EQ(Count(html, "type=\"checkbox\" name=\"c-k\""), 2u) << html;
  EXPECT_NE(html.find("id=\"c-k-1\""), std::string::npos) << html;

  // Read-only writes the entry labels as plain items, with no inputs and no label pointing at one.
  sl->readonly = true;
  html = Written(*sl, u"c-k");
  EXPECT_EQ(html.find("<input"), std::string::npos) << html;
  EXPECT_NE(html.find("\t<li>A</li>\r\n\t<li>B</li>"), std::string::npos) << html;
  EXPECT_EQ(html.find("for="), std::string::npos) << "no control to point at";
}

// ---- Lists, fieldsets, reset ----

TEST(RuduzedoWebElements2, ListSkipsHoles) {
  auto list = ListNew();
  list->prefix = ProbeNew();
  list->suffix = ProbeNew();
  list->li.resize(3);
  // Three null items write no list element at all, only prefix and suffix.
  EXPECT_EQ(Written(*list, u"c"), "[c-p]\r\n[c-s]\r\n");
  list->li[2] = ListItemNew();
  list->li[2]->string.Set(u"<b>x</b>");
  list->li[2]->child = ProbeNew();
  list->ol = true;
  list->class_.Set(u"menu");
  // The item's index becomes its prefix part ("c-2"), its string goes out as is, and its child is
  // written under "c-2-c".
  EXPECT_EQ(Written(*list, u"c"),
            "[c-p]\r\n<ol class=\"menu\">\r\n\t<li><b>x</b>\r\n[c-2-c]\r\n</li>\r\n</ol>\r\n"
            "[c-s]\r\n");
}

TEST(RuduzedoWebElements2, FieldsetAndResetButton) {
  auto fs = FieldsetBeginNew();
  fs->class_.Set(u"box");
  // Without legend text, only the opening tag is written.
  EXPECT_EQ(Written(*fs, u"c"), "<fieldset class=\"box\">\r\n");
  fs->legend.string.Set(u"Raum &amp; Miete");
  fs->legend.accesskey = u'r';
  EXPECT_EQ(Written(*fs, u"c"),
            "<fieldset class=\"box\"><legend accesskey=\"r\">Raum &amp; Miete</legend>\r\n");
  EXPECT_EQ(Written(*FieldsetEndNew(), u"c"), "</fieldset>\r\n");

  auto rb = ResetButtonNew();
  EXPECT_EQ(rb->label, nullptr);
  // With no label and a void value, the button's id, name and value all come from the prefix.
  EXPECT_EQ(Written(*rb, u"c-r"),
            "<input class=\"reset\" id=\"c-r\" type=\"reset\" name=\"c-r\" value=\"c-r\" />\r\n"
            "<br class=\"input reset\" />\r\n");
  EXPECT_TRUE(rb->value.IsVoid());
  rb->value.Set(u"Zurücksetzen");
  // Clear leaves the reset button's value in place.
  rb->Clear();
  EXPECT_EQ(rb->value.Str(), u"Zurücksetzen");
  EXPECT_EQ(rb->Check(u""), RuduzedoWebElements::cOk);
}

// ---- One page with every element validates as XHTML 1.1 ----

// Writes its elements in order with the prefixes idPrefix-0, idPrefix-1, ...
struct Seq : Element {
  std::vector<RuduzedoWebElements::ElementPtr> items;
  // Child i gets "idPrefix-i", so nested Seqs produce prefixes such as "c-0-1".
  void Write(Param& p, std::u16string_view idPrefix) override {
    for (std::size_t i = 0; i < items.size(); ++i) {
      items[i]->Write(
          p, std::u16string(idPrefix) + u"-" + RuduzedoStrings::IntToStr(static_cast<int64_t>(i)));
    }
  }
};

struct Msg : RuduzedoWebUtil::ServletMsg {
  // Respond does nothing, since the test uses only ElemToText.
  void Respond(const RuduzedoWebHttp::ResponsePtr&) override {}
};

RuduzedoTrees::TreePtr Query(std::u16string_view data) {
  return RuduzedoWebHttp::ParseUrlEncoded(data);
}

// Every form element, filled and after one submitted exchange with messages.
std::shared_ptr<Seq> FormElements(std::u16string_view languages) {
  using namespace RuduzedoWebElements;
  auto seq = std::make_shared<Seq>();
  auto add = [&seq](ElementPtr e) { seq->items.push_back(std::move(e)); };

  auto form = FormBeginNew();
  form->action.Set(u"/app/personal?a=1&b=2");
  form->method = u"post";
  form->enctype = u"multipart/form-data";
  add(form);

  auto name = InputNew();
  name->label->string.Set(u"Name &lt;Praxis&gt;");
  name->value.Set(u"Dr. \"Zahn\" & Partner");
  name->mandatory = true;
  name->maxlength = 63;
  add(name);  // c-0-1
  auto caption = LabelNew();
  caption->string.Set(u"Label");
  caption->for_.Set(u"c-0-1");
  add(caption);
  auto hidden = InputNew();
  hidden->type = u"hidden";
  hidden->value.Set(u"x<y");
  add(hidden);
  auto span = InputNew();
  span->readonly = true;
  span->roSpan = true;
  span->value.Set(u"fix");
  add(span);
  auto button = ButtonNew();
  button->string.Set(u"<b>OK</b>");
  add(button);

  auto boolean = BooleanNew();
  boolean->label->string.Set(u"Aktiv");
  auto integer = IntegerNew();
  integer->min = 1;
  integer->label->string.Set(u"Anzahl");
  auto real = RealNew();
  real->softMax = 10;
  auto date = DateNew();
  date->mandatory = true;
  auto time = TimeNew();
  auto currency = CurrencyNew();
  currency->sign = u"€";
  auto file = FileNew();
  file->mandatory = true;
  file->accept.Set(u"text/plain");
  auto select = SelectNew();
  select->mandatory = true;
  select->Add(u"", u"");
  select->Add(u"Eins & Zwei", u"1");
  auto multi = SelectNew();
  multi->multiple = true;
  multi->Add(u"a", u"a");
  multi->Add(u"b", u"b");
  auto area = TextAreaNew();
  area->maxlength = 5;
  area->label->string.Set(u"Notiz");

  std::vector<ElemFormPtr> fields = {boolean,  integer, real,   date,  time,
                                     currency, file,    select, multi, area};
  for (auto& f : fields) add(f);
  add(SubmitButtonNew());

  // Submitted: the prefixes are those Seq gives the fields.
  const std::size_t first = seq->items.size() - fields.size() - 1;
  std::u16string q;
  const char16_t* values[] = {u"on",        u"12a", u"11,5", u"",  u"7:5",
                              u"1.234,567", u"",    u"",     u"b", u"Zeile%0D%0A<zwei>"};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Empty values are left out of the query, so date, file and select stay empty and their
    // mandatory checks fire.
    if (values[i][0] == u'\0') continue;
    if (!q.empty()) q += u"&";
    q += u"c-0-" + RuduzedoStrings::IntToStr(static_cast<int64_t>(first + i)) + u"=" + values[i];
  }
  auto query = Query(q);
  for (auto& f : fields) {
    std::u16string prefix =
        u"c-0-" + RuduzedoStrings::IntToStr(static_cast<int64_t>(&f - fields.data() + first));
    // Clear, QuerySet and Check, in that order, mimic one submitted exchange and leave values and
    // messages on the fields. "12a" is not a number, and the page later shows it kept as raw text.
    f->Clear();
    f->QuerySet(query, prefix, languages);
    f->Check(languages);
  }
  auto roSelect = SelectNew();
  roSelect->readonly = true;
  roSelect->Add(u"x", u"x");
  roSelect->Incl(0, 0);
  add(roSelect);
  auto placeholder = SelectNew();
  placeholder->mandatory = true;
  placeholder->Add(u"", u"");
  placeholder->Add(u"y", u"y");
  placeholder->Incl(0, 0);
  // The mandatory placeholder has its empty first entry selected, and Check runs so that its
  // message appears on the page.
  placeholder->Check(languages);
  add(placeholder);
  return seq;
}

TEST(RuduzedoWebElements2Page, EveryElementValidatesAsXhtml11) {
  // Validation needs the external xmllint; without it the test is skipped.
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xmllint";
  RuduzedoWebElements::Init();
  auto content = std::make_shared<Seq>();
  // The form Seq becomes item 0 of content, matching the c-0- prefixes that FormElements assumes
  // for its query.
  auto form = FormElements(u"de");
  content->items.push_back(form);

  auto fs = FieldsetBeginNew();
  fs->legend.string.Set(u"Weiteres");
  // These elements are appended to the form Seq after its fields, so FieldsetEnd and FormEnd close
  // them inside the form.
  form->items.push_back(fs);
  auto list = ListNew();
  list->ol = true;
  list->li = {ListItemNew(), nullptr, ListItemNew()};
  list->li[0]->string.Set(u"eins");
  list->li[2]->child = RuduzedoWebElements::BrNew();
  form->items.push_back(list);
  form->items.push_back(ResetButtonNew());
  auto sl = SelectListNew();
  Fill(*sl, 3);
  sl->label->string.Set(u"Wahl");
  sl->mandatory = true;
  sl->Check(u"de");
  form->items.push_back(sl);
  auto slm = SelectListNew();
  Fill(*slm, 2);
  slm->multiple = true;
  slm->labelOutside = true;
  slm->label->string.Set(u"Mehrfach");
  form->items.push_back(slm);
  auto slr = SelectListNew();
  Fill(*slr, 2);
  slr->readonly = true;
  slr->label->string.Set(u"Fest");
  form->items.push_back(slr);
  auto st = SelectTableNew();
  Fill(*st, 7);
  st->cols = 3;
  st->label->string.Set(u"Tabelle");
  st->errorBeforeData = true;
  form->items.push_back(st);

  auto table = TableNew();
  table->summary.Set(u"Kosten");
  table->caption.string.Set(u"Kosten &amp; Erl&#246;se");
  auto cg = ColgroupNew();
  cg->col.resize(2);
  cg->col[0].span = 2;
  table->colgroup.push_back(cg);
  auto h = table->Th(0, 0);
  h->th = true;
  h->string.Set(u"Art");
  h->colspan = 2;
  table->Tf(0, 1)->string.Set(u"Summe");
  table->Td(0, 0)->string.Set(u"1.234,50&nbsp;&euro;");
  table->Td(2, 1)->string.Set(u"&nbsp;");
  table->tbody->next = TbodyNew();
  table->tbody->next->Td(0, 0)->child = RuduzedoWebElements::BrNew();
  form->items.push_back(table);
  form->items.push_back(FieldsetEndNew());
  form->items.push_back(RuduzedoWebElements::FormEndNew());

  auto head = RuduzedoWebElements::DocBeginNew();
  head->head.title.Set(u"Alle Elemente");
  Msg m;
  m.session = 5;
  m.rq = std::make_shared<RuduzedoWebHttp::Request>();
  // German is the accepted language, so the messages checked below are the German ones.
  m.rq->acceptLanguage = u"de-DE,de;q=0.9";
  // ElemToText writes head, content and end into one text. The message's session 5 appears as a
  // hidden session field.
  const std::string page =
      U8(RuduzedoTexts::ToString(m.ElemToText(head, content, RuduzedoWebElements::DocEndNew())));

  // The exchange left its traces: messages, raw text after an error, the session.
  for (const char* part : {"value=\"12a\"",
                           "Pflichtfeld",
                           "Bitte einen Betrag eingeben",
                           "üblicherweise &lt;= 10,00",
                           "Auswahl des ersten Eintrags",
                           "bitte wählen Sie einen Eintrag aus",
                           "Buchstabe(n) zuviel",
                           "name=\"session\" value=\"5\"",
                           "<select",
                           "<textarea",
                           "<fieldset",
                           "<ol",
                           "<tbody",
                           "<thead",
                           "<tfoot",
                           "<colgroup",
                           "type=\"reset\"",
                           "type=\"file\"",
                           "type=\"checkbox\"",
                           "type=\"radio\"",
                           "type=\"hidden\"",
                           "<button"}) {
    // Each fragment shows that an element type, or a trace of the exchange, reached the page.
    EXPECT_NE(page.find(part), std::string::npos) << part;
  }
  std::string log;
  // XmlLint returns 0 when the page validates; otherwise its log and the page are printed.
  EXPECT_EQ(XmlLint(page, log), 0) << log << page;
}

}  // namespace
