/*
 * Tests for the web containers. Templates expand session, sequence, elem, label and error markers
 * as they are written. A container writes each named field under "prefix-name", except fields an
 * include template has already placed. Form calls reach the form elements among the fields. A
 * dynamic container grows its slot array, object check messages are routed to fields, and label
 * defaults and read-only flags descend into nested containers. The Page helper supplies the write
 * parameter and returns the output as a string.
 */
#include "base/web/RuduzedoWebContainers.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "base/core/RuduzedoStrings.h"
#include "base/core/RuduzedoTexts.h"
#include "base/core/RuduzedoTrees.h"
#include "base/core/Trap.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/objects/RuduzedoObjects.h"
#include "base/web/RuduzedoWebElementsForms.h"
#include "tests/support/Page.h"
#include "tests/support/TrapCode.h"
#include "tests/support/U8.h"

using namespace RuduzedoWebContainers;
namespace E = RuduzedoWebElements;

namespace {

// Writes "[idPrefix]" to show where and under which prefix it was written.
struct Probe : E::Element {
  // The brackets make the prefix each caller passed visible, e.g. field "a" in container "c" shows
  // as "[c-a]".
  void Write(E::Param& p, std::u16string_view idPrefix) override {
    if (skipWrite) return;
    p.f.WriteStr(u"[");
    p.f.WriteStr(idPrefix);
    p.f.WriteStr(u"]");
  }
};

// Writes tpl as a string include under prefix "i", with the page's session and sequence set first.
// The expected rows show a trailing CRLF after the expanded text.
std::string Expand(std::u16string_view tpl, int session = 0, int sequence = 0) {
  Page page(session);
  page.p.sequence = sequence;
  auto inc = IncStringNew(tpl);
  inc->Write(page.p, u"i");
  return page.Str();
}

}  // namespace

// ---- Templates ----

struct MarkerRow {
  const char16_t* tpl;
  int session;
  const char* expected;
};

TEST(RuduzedoWebContainersInclude, MarkersOutsideContainers) {
  // Every row is written with sequence 3, so the sequence marker yields 3 whatever session the row
  // gives. Blanks and tabs around the marker word are ignored.
  const MarkerRow rows[] = {
      {u"s=<!--#session-->.", 17, "s=17.\r\n"},
      {u"s=<!--#session-->.", 0, "s=0.\r\n"},
      {u"s=<!--#session -->.", 17, "s=17.\r\n"},  // a blank before "--"
      {u"s=<!--#  session\t-->.", 17, "s=17.\r\n"},
      {u"q=<!--#sequence-->", 5, "q=3\r\n"},
      // Ordinary tags and comments pass unchanged, control characters too.
      {u"<p>x</p>\r\n\t<!-- c -->", 1, "<p>x</p>\r\n\t<!-- c -->\r\n"},
      {u"a<b", 1, "a<b\r\n"},
      {u"<", 1, "<\r\n"},
      // A marker right after a tag is still found.
      {u"<td><!--#session--></td>", 9, "<td>9</td>\r\n"},
      {u"<<!--#session-->", 9, "<9\r\n"},
      // Unknown markers and elem markers without container write nothing.
      {u"[<!--#nothing here-->]", 1, "[]\r\n"},
      {u"[<!--#elem a-->]", 1, "[]\r\n"},
      // An unclosed marker ends the template.
      {u"x<!--#session", 4, "x4\r\n"},
      {u"<a href=\"/menu?session=<!--#session-->\">M</a>", 12,
       "<a href=\"/menu?session=12\">M</a>\r\n"},
  };
  for (const MarkerRow& r : rows) {
    EXPECT_EQ(Expand(r.tpl, r.session, 3), r.expected) << U8(r.tpl);
  }
}

TEST(RuduzedoWebContainersInclude, NilStringWritesOnlyPrefixAndSuffix) {
  // With no template string, only prefix and suffix are written, under "i-p" and "i-s", and no
  // line break follows.
  auto inc = std::make_shared<IncString>();
  inc->prefix = std::make_shared<Probe>();
  inc->suffix = std::make_shared<Probe>();
  Page page;
  inc->Write(page.p, u"i");
  EXPECT_EQ(page.Str(), "[i-p][i-s]");
}

TEST(RuduzedoWebContainersInclude, TextTemplate) {
  auto text = RuduzedoTexts::MemTextNew();
  text->Insert(0, u"<b>#<!--#session--></b>");
  Page page(3);
  IncTextNew(text)->Write(page.p, u"i");
  EXPECT_EQ(page.Str(), "<b>#3</b>\r\n");
}

// ---- Container writing ----

namespace {

// A container over a fixed array of entries.
class ListContainer : public Container {
 public:
  // Fields() returns this same array, so entries added later are seen by the next write.
  RuduzedoWebContainers::Fields f = std::make_shared<FieldArr>();
  void Add(std::u16string_view name, ElementPtr e) {
    FieldEntry fe;
    fe.name = name;
    fe.elem = std::move(e);
    f->push_back(fe);
  }
  RuduzedoWebContainers::Fields Fields() override { return f; }
};

}  // namespace

TEST(RuduzedoWebContainersContainer, IncludePlacesFieldOnce) {
  ListContainer c;
  // The elem marker writes field a in place under "c-inc-a". The container then skips a and writes
  // only b, under "c-b".
  c.Add(u"inc", IncStringNew(u"<div><!--#elem a--></div>"));
  c.Add(u"a", std::make_shared<Probe>());
  c.Add(u"b", std::make_shared<Probe>());
  Page page;
  c.Write(page.p, u"c");
  EXPECT_EQ(page.Str(), "<div>[c-inc-a]</div>\r\n[c-b]");
  // The marks are per write: a second page looks the same.
  Page again;
  c.Write(again.p, u"c");
  EXPECT_EQ(again.Str(), page.Str());
}

TEST(RuduzedoWebContainersContainer, EmptyPrefixUsesNamesAlone) {
  ListContainer c;
  c.Add(u"a", std::make_shared<Probe>());
  c.Add(u"inc", IncStringNew(u"<!--#elem b-->"));
  c.Add(u"b", std::make_shared<Probe>());
  Page page;
  // An empty container prefix drops the leading dash, giving "a" and "inc-b" rather than "-a".
  c.Write(page.p, u"");
  EXPECT_EQ(page.Str(), "[a][inc-b]\r\n");
}

TEST(RuduzedoWebContainersContainer, LabelAndErrorMarkersPlaceOnlyTheLabels) {
  ListContainer c;
  auto in = E::InputNew();
  in->label->string.Set(u"Name");
  in->error->string.Set(u"Bad");
  // These markers write only the input's label and error text inside the parentheses; they do not
  // place the input.
  c.Add(u"inc", IncStringNew(u"(<!--#label n-->|<!--#error n-->)"));
  c.Add(u"n", in);
  Page page;
  c.Write(page.p, u"c");
  const std::string s = page.Str();
  const std::size_t close = s.find(')');
  ASSERT_NE(close, std::string::npos);
  EXPECT_NE(s.find("Name"), std::string::npos);
  EXPECT_LT(s.find("Bad"), close);
  // The input itself is still written by the container, after the include.
  EXPECT_GT(s.find("name=\"c-n\""), close);
}

TEST(RuduzedoWebContainersContainer, UnnamedEntryTraps) {
  ListContainer c;
  c.Add(u"", std::make_shared<Probe>());
  Page page;
  // A field without a name traps with code 100 during the write, and the container's skipWrite
  // stays unset.
  EXPECT_EQ(TrapCode([&] { c.Write(page.p, u"c"); }), 100);
  EXPECT_FALSE(c.skipWrite);
}

TEST(RuduzedoWebContainersContainer, QuerySetAndCheckVisitFormElements) {
  ListContainer c;
  auto a = E::IntegerNew();
  a->max = 10;
  auto b = E::InputNew();
  c.Add(u"a", a);
  c.Add(u"b", b);
  c.Add(u"p", std::make_shared<Probe>());
  // Only keys under the container prefix are read: "c-a" sets a to 12 and the bare "a=1" is
  // ignored. The 12 is stored despite max 10, and Check then reports cError.
  auto q = RuduzedoWebHttp::ParseUrlEncoded(u"c-a=12&c-b=text&a=1");
  c.QuerySet(q, u"c", u"en");
  EXPECT_EQ(a->val, 12);
  EXPECT_EQ(b->value.Str(), u"text");
  EXPECT_EQ(c.Check(u"en"), E::cError);
  c.Clear();
  EXPECT_TRUE(b->value.IsVoid());
  EXPECT_EQ(c.Field(u"b"), b);
  EXPECT_EQ(c.Field(u"x"), nullptr);
  EXPECT_EQ(TrapCode([&] { c.QuerySet(nullptr, u"c", u"en"); }), 20);
}

// ---- Dyn ----

TEST(RuduzedoWebContainersDyn, GrowsBySixteenAndRefusesDuplicates) {
  // A new Dyn starts with 16 empty slots. The 17th Add doubles the array to 32, while Fields()
  // returns only the 17 filled entries.
  DynPtr d = DynNew();
  ASSERT_EQ(d->f->size(), 16u);
  for (int i = 0; i < 16; ++i)
    d->Add(u"f" + RuduzedoStrings::IntToStr(i), std::make_shared<Probe>());
  EXPECT_EQ(d->f->size(), 16u);
  d->Add(u"f16", std::make_shared<Probe>());
  EXPECT_EQ(d->f->size(), 32u);
  EXPECT_EQ(d->Index(u"f16"), 16);
  EXPECT_EQ(d->Fields()->size(), 17u);
  // A name already present traps with 22, an empty name with 20, a null element with 21.
  EXPECT_EQ(TrapCode([&] { d->Add(u"f3", std::make_shared<Probe>()); }), 22);
  EXPECT_EQ(TrapCode([&] { d->Add(u"", std::make_shared<Probe>()); }), 20);
  EXPECT_EQ(TrapCode([&] { d->Add(u"x", nullptr); }), 21);
  EXPECT_EQ(d->Index(u"none"), -1);
}

// ---- Check messages ----

namespace {

// An object whose check messages are scripted: flag -> (field, text, error).
class Scripted : public RuduzedoObjects::Complex {
 public:
  struct Msg {
    std::u16string field, text;
    bool error;
  };
  std::map<int, Msg> msgs;

  RuduzedoObjects::ObjectPtr New() const override { return std::make_shared<Scripted>(); }
  std::u16string Qualident() const override { return u"Test.Scripted"; }
  RuduzedoObjects::Fields Fields() override { return nullptr; }
  void CheckMsg(int flag, std::u16string_view, std::u16string& field, std::u16string& msg,
                bool& error) override {
    // A flag with no scripted entry reads a default Msg, which operator[] inserts.
    const Msg& m = msgs[flag];
    field = m.field;
    msg = m.text;
    error = m.error;
  }
};

}  // namespace

TEST(RuduzedoWebContainersContainer, CheckMessagesGoToNamedFieldElseFirstVisible) {
  ListContainer c;
  auto hidden = E::InputNew();
  hidden->type = u"hidden";
  auto skipped = E::InputNew();
  skipped->skipWrite = true;
  auto first = E::InputNew();
  auto named = E::TextAreaNew();
  c.Add(u"id", hidden);
  c.Add(u"s", skipped);
  c.Add(u"first", first);
  c.Add(u"raum-miete", named);
  auto obj = std::make_shared<Scripted>();
  obj->msgs[3] = {u"", u"", false};
  obj->msgs[4] = {u"unknown", u"", true};
  obj->msgs[5] = {u"raum.miete", u"too <high>", true};
  // Flags 3 and 4 name no field or an unknown one, so both go to "first", the first field neither
  // hidden nor skipped, joined as "Warning 3 Error 4". Flag 5's "raum.miete" reaches the field
  // "raum-miete", with its text HTML-escaped.
  c.ObjCheckMsg(obj, (1u << 3) | (1u << 4) | (1u << 5), u"en");
  EXPECT_EQ(first->error->string.Str(), u"Warning 3 Error 4");
  EXPECT_TRUE(first->error->class_.In(u"error"));
  EXPECT_FALSE(first->error->class_.In(u"warn"));
  EXPECT_EQ(named->error->string.Str(), u"too &lt;high&gt;");
  EXPECT_TRUE(hidden->error->string.IsVoid());
  EXPECT_TRUE(skipped->error->string.IsVoid());

  // With only the warning flag, the error class is replaced by warn.
  c.ObjCheckMsg(obj, 1u << 3, u"en");
  EXPECT_TRUE(first->error->class_.In(u"warn"));
  EXPECT_FALSE(first->error->class_.In(u"error"));
}

// ---- Labels and read-only ----

TEST(RuduzedoWebContainersModule, LabelDefaultsAndReadOnlyReachNestedContainers) {
  auto outer = DynNew();
  auto inner = DynNew();
  auto name = E::InputNew();
  auto given = E::InputNew();
  given->label->string.Set(u"Given");
  auto save = E::SubmitButtonNew();
  auto sel = E::SelectNew();
  outer->Add(u"name", name);
  outer->Add(u"given", given);
  outer->Add(u"save", save);
  outer->Add(u"sub", inner);
  inner->Add(u"sel", sel);
  // A missing label is taken from the field name with a capital first letter ("name" gives
  // "Name"), and a set label stays. The submit button gets the value "Save", and the select in the
  // nested Dyn is reached too.
  SetLabelDefault(outer);
  EXPECT_EQ(name->label->string.Str(), u"Name");
  EXPECT_EQ(given->label->string.Str(), u"Given");
  EXPECT_EQ(save->value.Str(), u"Save");
  EXPECT_EQ(sel->label->string.Str(), u"Sel");
  // SetReadOnly walks the same nesting, and false clears the flag again.
  SetReadOnly(outer, true);
  EXPECT_TRUE(name->readonly);
  EXPECT_TRUE(sel->readonly);
  SetReadOnly(outer, false);
  EXPECT_FALSE(sel->readonly);
}
