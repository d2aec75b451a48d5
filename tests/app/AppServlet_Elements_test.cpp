// The calculator's containers and the object-binding elements, in process: stored
// shapes, defaults, checks, the edit and delete cycle and the evaluation table.
#include "app/AppServlet.h"

#include <gtest/gtest.h>

#include "app/AppElem.h"
#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/RuduzedoTexts.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/objects/RuduzedoObjects2.h"
#include "base/web/RuduzedoWebElements3.h"
#include "base/web/RuduzedoWebElementsForms.h"
#include "tests/support/AppModulesInit.h"
#include "tests/support/StoredKinds.h"

namespace {

namespace E = RuduzedoWebElements;
namespace O = RuduzedoObjects;

// A log observer that appends each message as prefix, a space, the message and a newline to `all`,
// so a test can search the log text once it is registered with ObsAdd; the test that adds it also
// removes it with ObsRemove at its end.
class Capture : public RuduzedoLog::Observer {
 public:
  std::u16string all;
  void Update(std::u16string_view prefix, std::u16string_view msg) override {
    all += std::u16string(prefix) + u" " + std::u16string(msg) + u"\n";
  }
};

class AppElements : public ::testing::Test {
 protected:
  // The app's modules are initialised once, before the first test of the suite, through
  // AppModulesInitOnce.
  static void SetUpTestSuite() { AppModulesInitOnce(); }

  // The page text of an element written with the id prefix `id`.
  static std::u16string Written(const E::ElementPtr& e, std::u16string_view id,
                                std::u16string_view languages = u"de") {
    // The element writes into a memory text connected to the parameter's output. The text is then
    // read back one character at a time until Read reports no more.
    auto text = RuduzedoTexts::MemTextNew();
    E::Param p;
    p.f.ConnectTo(text);
    p.languages = languages;
    e->Write(p, id);
    std::u16string s;
    auto rd = text->RdNew();
    for (char16_t ch; rd->Read(ch);) s.push_back(ch);
    return s;
  }

  static RuduzedoTrees::TreePtr Query(std::u16string_view form) {
    // Turns a form body such as "c-raum-miete=12000" into the tree that QuerySet reads. QuerySet
    // is given the prefix ("c", "x", "d") that the field names start with.
    return RuduzedoWebHttp::ParseUrlEncoded(form);
  }

  static std::u16string Str(const O::ComplexPtr& o, std::u16string_view field) {
    // Returns the stored text of a simple field. An unset value comes back as the empty string,
    // which the edit test below relies on.
    return std::dynamic_pointer_cast<O::Simple>(o->Field(field))->StrGet();
  }
};

// Each stored type's field list must match its definitions one to one and in order: the same path
// and the qualident that StoredQualident gives for the definition.
TEST_F(AppElements, StoredRevenueAndCostTypesHaveExactlyTheFieldPathsAndTypes) {
  struct Case {
    std::u16string_view qualident;
    const std::vector<AppTypes::FieldDef>& defs;
  };
  for (const Case& c : {Case{AppTypes::umsatzQualident, AppTypes::UmsatzFields()},
                        Case{AppTypes::kostenQualident, AppTypes::KostenFields()}}) {
    auto o = std::dynamic_pointer_cast<O::Complex>(O::New(c.qualident));
    ASSERT_NE(o, nullptr);
    O::Fields f = o->Fields();
    // The sizes are compared first, so the index loop below cannot read past the definitions.
    ASSERT_EQ(f->size(), c.defs.size());
    for (std::size_t i = 0; i < f->size(); ++i) {
      EXPECT_EQ((*f)[i].name.Str(), c.defs[i].path);
      EXPECT_EQ((*f)[i].obj->Qualident(), StoredQualident(c.defs[i])) << i;
    }
  }
}

// A new revenue form sets the minute value to 338 and leaves the year unset. A new cost form sets
// the material percentage to 20 and the interest to 4.0.
TEST_F(AppElements, NewFormsShowTheDefaultsAndTheCostCheckWarnsOnTwoKindsOfPremises) {
  auto u = AppServlet::UmsatzNew();
  EXPECT_EQ(u->min->val, 338);
  EXPECT_FALSE(u->min->null);
  EXPECT_TRUE(u->jahr->null);

  auto k = AppServlet::KostenNew(nullptr);
  EXPECT_EQ(k->material.gesAbrMat->val, 20);
  EXPECT_DOUBLE_EQ(k->kapital.ekZinsen->val, 4.0);
  // The form is cleared before each QuerySet, so only the submitted fields take part in the check.
  k->Clear();
  // Both a rent and an area of own rooms are given, which is the premises warning. The other-costs
  // amounts "10,50" and "5" use the decimal comma: 10.50 + 5 = 15.50, returned by SumSonstige as
  // 1550.
  k->QuerySet(Query(u"c-raum-miete=12000&c-raum-eiQm=80&c-sonstige-2-wert=10,50&"
                    u"c-sonstige-9-wert=5"),
              u"c", u"de");
  EXPECT_EQ(k->Check(u"de"), E::cWarn);
  EXPECT_EQ(k->raum.miete->error->string.Str(), u"Nutzen Sie wirklich angemietete + eigene Räume?");
  EXPECT_TRUE(k->raum.miete->error->class_.In(u"warn"));
  EXPECT_EQ(k->SumSonstige(), 1550);

  // Outside the hard limits is an error: a percentage over 100.
  k->Clear();
  // A percentage of 120 breaks a hard limit, so the result is cError rather than the cWarn of the
  // soft checks.
  k->QuerySet(Query(u"c-material-gesAbrMat=120"), u"c", u"de");
  EXPECT_EQ(k->Check(u"de"), E::cError);
}

TEST_F(AppElements, StaffAndInvestmentChecksMarkTheFieldConcerned) {
  struct Case {
    std::u16string_view form;
    int res;
    std::u16string_view marked;
  };
  // Each case gives the submitted form, the expected check result and the field that must carry a
  // message. An empty `marked` means no field is looked at.
  const Case staff[] = {
      {u"c-typ=ZMV&c-name=V&c-woStd=10", E::cError, u"woStd"},
      {u"c-typ=ZFA&c-name=A&c-woStd=10", E::cWarn, u"woStd"},
      {u"c-typ=ZFA&c-name=A&c-kosten=45000", E::cWarn, u"kosten"},
      {u"c-typ=AZA&c-name=Z&c-kosten=45000&c-woStd=30", E::cOk, u""},
      {u"c-typ=ZA&c-woStd=30", E::cError, u"name"},  // the name is mandatory
  };
  for (const Case& c : staff) {
    auto p = AppServlet::PersonalNew();
    p->Clear();
    p->QuerySet(Query(c.form), u"c", u"de");
    EXPECT_EQ(p->Check(u"de"), c.res) << std::string(c.form.begin(), c.form.end());
    if (c.marked.empty()) continue;
    // Each marked field is an Input. A field counts as marked when its error string is set.
    auto in = std::dynamic_pointer_cast<E::Input>(p->Field(c.marked));
    EXPECT_FALSE(in->error->string.IsVoid());
  }
  // An investment of 10000 with no borrowed amount warns on fkSumme that it is to be financed
  // entirely from own funds.
  auto e = AppServlet::ErweiterungNew();
  e->Clear();
  e->QuerySet(Query(u"c-name=Stuhl&c-summe=10000&c-afa=3"), u"c", u"de");
  EXPECT_EQ(e->Check(u"de"), E::cWarn);
  EXPECT_EQ(e->fkSumme->error->string.Str(),
            u"Wollen Sie wirklich die gesamte Investition selbst finanzieren?");
}

// Edit is a two-step cycle. The first Do finds a warning, sets `force` and writes a hidden "x-f"
// of 1 instead of storing. Sending the same form again with that field stores the object.
TEST_F(AppElements, EditShowsWarningsOnceThenStoresAndDeleteRemoves) {
  O::OmPtr om = O::OmNew(nullptr);
  auto view = AppElem::ObjViewNew(
      om, std::dynamic_pointer_cast<O::Complex>(O::New(AppTypes::umsatzQualident)),
      AppServlet::UmsatzNew());
  auto edit = AppElem::EditNew(view);
  // Below the soft minimum of the yearly revenue: a warning.
  const std::u16string form = u"x-v-id=&x-v-c-jahr=50000&x-s=Speichern";
  edit->Clear();
  edit->QuerySet(Query(form), u"x", u"de");
  std::u16string status;
  EXPECT_EQ(edit->Do(u"de", status), E::cWarn);
  EXPECT_TRUE(edit->force);
  EXPECT_EQ(status, u"");
  EXPECT_NE(Written(edit, u"x").find(u"<input type=\"hidden\" name=\"x-f\" value=\"1\" />"),
            std::u16string::npos);

  edit->Clear();
  // Adding "x-f=1" confirms the warning. Do then stores the object and gives the view the new
  // object's id.
  edit->QuerySet(Query(form + u"&x-f=1"), u"x", u"de");
  EXPECT_EQ(edit->Do(u"de", status), E::cOk);
  EXPECT_EQ(status, u"Objekt gespeichert");
  const int32_t id = view->id;
  ASSERT_GT(id, 0);
  // The submitted 50000 is stored as "50000.00".
  EXPECT_EQ(Str(om->Get(id), u"jahr"), u"50000.00");
  // Not submitted means left empty: no value, not the default of a new object.
  EXPECT_EQ(Str(om->Get(id), u"min"), u"");
  // Once stored, the view writes its id into the hidden id field, so the next submission edits
  // this object.
  EXPECT_NE(Written(view, u"x-v")
                .find(u"<input type=\"hidden\" name=\"x-v-id\" value=\"" +
                      RuduzedoStrings::IntToStr(id) + u"\" />"),
            std::u16string::npos);

  auto del = AppElem::DeleteNew(view);
  // The delete page is written in English here: the fields are read-only and a button keeps the
  // object. Deleting needs the view id and "d-y=1"; afterwards the object manager no longer has
  // that id.
  const std::u16string page = Written(del, u"d", u"en");
  EXPECT_NE(page.find(u"value=\"No, keep Object\""), std::u16string::npos);
  EXPECT_NE(page.find(u"readonly=\"readonly\""), std::u16string::npos);
  del->Clear();
  del->QuerySet(Query(u"d-v-id=" + RuduzedoStrings::IntToStr(id) + u"&d-y=1"), u"d", u"en");
  EXPECT_EQ(del->Do(u"en", status), E::cOk);
  EXPECT_EQ(status, u"Object deleted");
  EXPECT_EQ(om->Get(id), nullptr);
}

// Four ids must each be rejected: text, a negative number, a number above the int32 range
// (99999999999 > 2147483647), and the id of an existing object of another type (the Kalkulation).
// Each rejection resets the view's id to 0 and logs a warning naming the id.
TEST_F(AppElements, AnInvalidHiddenIdIsLoggedAndTreatedAsNew) {
  O::OmPtr om = O::OmNew(nullptr);
  auto kalk = std::make_shared<AppTypes::Kalkulation>();
  kalk->Fields();
  om->Add(kalk);
  auto view = AppElem::ObjViewNew(
      om, std::dynamic_pointer_cast<O::Complex>(O::New(AppTypes::umsatzQualident)),
      AppServlet::UmsatzNew());
  auto capture = std::make_shared<Capture>();
  // The level is set to warn and the capture is attached before the loop, so each rejection's
  // warning can be found in `capture->all`.
  RuduzedoLog::log->level = RuduzedoLog::warn;
  RuduzedoLog::log->ObsAdd(capture);
  for (const std::u16string& id : std::vector<std::u16string>{
           u"abc", u"-3", u"99999999999", RuduzedoStrings::IntToStr(kalk->id)}) {
    // The id is set to 7 before each query, so a 0 afterwards can only come from the rejection.
    view->id = 7;
    view->QuerySet(Query(u"v-id=" + id + u"&v-c-jahr=1"), u"v", u"de");
    EXPECT_EQ(view->id, 0);
    EXPECT_NE(capture->all.find(u"AppElem ObjView.QuerySet id " + id + u" invalid"),
              std::u16string::npos);
  }
  RuduzedoLog::log->ObsRemove(capture);
}

// A row's `stil` goes on the tr, its `title` and its HTML-escaped label on the label cell, and
// `zelle` on the amount cell. A separator row becomes an empty cell spanning two columns. `einzug`
// indents the label with four non-breaking spaces.
TEST_F(AppElements, EvaluationRowsBecomeTableRowsWithStylesTitlesAndSeparators) {
  std::vector<AppAuswertung::Row> rows(3);
  rows[0].label = u"A < B";
  rows[0].title = u"Hinweis";
  rows[0].text = u"1.234";
  rows[0].zelle = u"text-align:right";
  rows[0].stil = u"font-weight:bold;";
  rows[1].kind = AppAuswertung::Row::Kind::trenner;
  rows[2].label = u"Detail";
  rows[2].einzug = true;
  rows[2].text = u"5";
  auto tab = RuduzedoWebElements2::TableNew();
  AppServlet::TableFill(*tab, rows);
  const std::u16string page = Written(tab, u"t");
  for (std::u16string_view part :
       {std::u16string_view(u"<tr style=\"font-weight:bold;\""),
        std::u16string_view(u"title=\"Hinweis\">A &lt; B</td>"),
        std::u16string_view(u"style=\"text-align:right\">1.234</td>"),
        std::u16string_view(u"style=\"padding:0; border:0;\" colspan=\"2\">&nbsp;</td>"),
        std::u16string_view(u">&nbsp;&nbsp;&nbsp;&nbsp;Detail</td>")}) {
    EXPECT_NE(page.find(part), std::u16string::npos) << std::string(part.begin(), part.end());
  }
}

}  // namespace
