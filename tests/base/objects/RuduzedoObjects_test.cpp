#include "base/objects/RuduzedoObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "tests/support/LogLines.h"
#include "tests/support/TrapCode.h"
#include "tests/support/U8.h"

namespace {

using namespace RuduzedoObjects;

// A journal shared by the test objects, the recording store and the observers, so a
// test can see the order in which the change protocol runs.
std::vector<std::string> journal;

// A complex type written by hand (no member lists in this layer): a name, a number, a
// reference and a reference list, under a qualident chosen per prototype.
class Rec : public Complex {
 public:
  explicit Rec(std::u16string q,
               std::vector<std::u16string> fieldNames = {u"name", u"n", u"ref", u"refs"})
      : q_(std::move(q)), names_(std::move(fieldNames)) {
    auto table = std::make_shared<std::vector<FieldEntry>>();
    for (const auto& n : names_) {
      FieldEntry e;
      e.name = n;
      if (n == u"n")
        e.obj = std::make_shared<Integer>();
      else if (n == u"ref" || n == u"other")
        e.obj = std::make_shared<Reference>();
      else if (n == u"refs")
        e.obj = std::make_shared<RefMulti>();
      else
        e.obj = std::make_shared<String>();
      table->push_back(e);
    }
    fields_ = table;
  }
  ObjectPtr New() const override {
    auto r = std::make_shared<Rec>(q_, names_);
    r->failCheck = failCheck;
    return r;
  }
  std::u16string Qualident() const override { return q_; }
  RuduzedoObjects::Fields Fields() override { return fields_; }

  bool Check(int step, Flags& flags) override {
    journal.push_back("check " + std::to_string(step));
    flags = failCheck ? Flags{1} << 3 : 0;
    return !failCheck;
  }
  void CheckMsg(int flag, std::u16string_view, std::u16string& field, std::u16string& msg,
                bool& error) override {
    field = u"name";
    msg = u"flag " + std::u16string(1, static_cast<char16_t>(u'0' + flag));
    error = true;
  }
  void Trigger(int step) override {
    auto om = Om();
    journal.push_back("trigger " + std::to_string(step) + " stored " +
                      std::to_string(om && om->Get(id < 0 ? -id : id) != nullptr));
    if (step == stepRemove && om) Refs()->ObjRemoveAll(om);
  }

  String& Name() { return *std::static_pointer_cast<String>(Field(u"name")); }
  Reference* Ref() { return static_cast<Reference*>(Field(u"ref").get()); }
  RefMulti* Refs() { return static_cast<RefMulti*>(Field(u"refs").get()); }

  bool failCheck = false;

 private:
  std::u16string q_;
  std::vector<std::u16string> names_;
  RuduzedoObjects::Fields fields_;
};

std::shared_ptr<Rec> NewRec(std::u16string_view name, std::u16string q = u"Test.Rec") {
  auto r = std::make_shared<Rec>(std::move(q));
  r->Name().StrSet(name);
  return r;
}

// A store that records every notification and hands out nothing.
class RecordingPm : public PersistenceManager {
 public:
  std::vector<std::pair<int32_t, bool>> notified;  // id, update
  void Notify(const ComplexPtr& obj, bool update) override {
    journal.push_back("notify " + std::to_string(obj->id) + " stored " +
                      std::to_string(om->Get(obj->id > 0 ? obj->id : -obj->id) != nullptr));
    notified.emplace_back(obj->id, update);
  }
};

class JournalObserver : public RuduzedoObservers::Observer {
 public:
  void Update(RuduzedoObservers::Subject&, const RuduzedoObservers::Msg& msg) override {
    auto c = std::dynamic_pointer_cast<Complex>(msg);
    journal.push_back("observer " + std::to_string(c ? c->id : 0));
  }
};

class Objects : public ::testing::Test {
 protected:
  void SetUp() override {
    RuduzedoLog::Init();
    RuduzedoObjects::Init();
    journal.clear();
    logLines = LogLines::Watch();
  }
  void TearDown() override { LogLines::Unwatch(logLines); }
  std::shared_ptr<LogLines> logLines;
};

// ---- Registry ----

TEST_F(Objects, RegisterRefusesReservedAndDuplicateNames) {
  EXPECT_EQ(
      TrapCode([] {
        Register(std::make_shared<Rec>(u"Test.WithId", std::vector<std::u16string>{u"a", u"id"}));
      }),
      26);
  EXPECT_EQ(
      TrapCode([] {
        Register(std::make_shared<Rec>(u"Test.Twice", std::vector<std::u16string>{u"a", u"a"}));
      }),
      28);
  EXPECT_FALSE(Registered(u"Test.WithId"));

  Register(std::make_shared<Rec>(u"Test.Once"));
  EXPECT_EQ(TrapCode([] { Register(std::make_shared<Rec>(u"Test.Once")); }), 30);
  EXPECT_EQ(TrapCode([] { Register(std::make_shared<Integer>()); }), 30);
}

// A field name holds what a 64-character buffer holds, like the texts it replaced, and
// copies share the text.
TEST_F(Objects, FieldNamesHoldSixtyThreeCharacters) {
  const std::u16string longest(fieldNameLen - 1, u'x');
  FieldName n(longest);
  EXPECT_EQ(n.Str(), longest);
  EXPECT_EQ(TrapCode([&] { n.Set(longest + u"y"); }), Ruduzedo::trapStringTooLong);
  EXPECT_EQ(n, longest);  // unchanged by the refused text
  EXPECT_TRUE(n.SetCut(longest + u"yz"));
  EXPECT_EQ(n, longest);
  FieldName copy = n;
  EXPECT_EQ(&copy.Str(), &n.Str());
  EXPECT_FALSE(n.SetCut(u""));
  EXPECT_TRUE(n.Empty());
  EXPECT_EQ(n.Str(), u"");
  EXPECT_EQ(copy, longest);  // the copy keeps its text
}

TEST_F(Objects, NewByQualident) {
  EXPECT_EQ(New(u"Test.NeverRegistered"), nullptr);
  EXPECT_EQ(New(u"RuduzedoObjects.integer"), nullptr);  // exact comparison
  auto i = std::dynamic_pointer_cast<Integer>(New(u"RuduzedoObjects.Integer"));
  ASSERT_NE(i, nullptr);
  EXPECT_TRUE(i->null);
  EXPECT_NE(std::dynamic_pointer_cast<SetObj>(New(u"RuduzedoObjects.Set")), nullptr);
  EXPECT_EQ(TrapCode([] { New(u""); }), 20);
}

// ---- Simple types ----

TEST_F(Objects, NumericConversionRoundsHalfUp) {
  struct Row {
    double real;
    int32_t integer;
  };
  for (Row r : {Row{2.5, 3}, Row{-2.5, -2}, Row{2.49, 2}, Row{-2.51, -3}, Row{0.0, 0}}) {
    auto x = std::make_shared<Real>();
    x->val = r.real;
    x->null = false;
    Integer i;
    i.Set(x);
    EXPECT_EQ(i.val, r.integer) << r.real;
    EXPECT_FALSE(i.null);
    Longint l;
    l.Set(x);
    EXPECT_EQ(l.val, r.integer) << r.real;
  }
  // A value beyond 32 bits is refused, not cut to its low bits: the field ends cleared.
  auto big = std::make_shared<Longint>();
  big->val = (int64_t{1} << 32) + 7;
  big->null = false;
  Integer i;
  i.val = 5;
  i.null = false;
  i.Set(big);
  EXPECT_TRUE(i.null);
  EXPECT_EQ(i.val, 0);
  EXPECT_EQ(i.Compare(big), -1);  // compared as the wide value it is
  auto huge = std::make_shared<Real>();
  huge->val = -1e12;
  huge->null = false;
  i.Set(huge);
  EXPECT_TRUE(i.null);
  EXPECT_EQ(i.Compare(huge), 1);
  auto d = std::make_shared<Decimal>();
  d->StrSet(u"-2.50");
  i.Set(d);
  EXPECT_EQ(i.val, -2);
  Real r;
  r.Set(d);
  EXPECT_DOUBLE_EQ(r.val, -2.5);
}

TEST_F(Objects, TextFormsOfClearedAndZeroValues) {
  struct Row {
    ObjectPtr obj;
    std::u16string in, out;
  };
  std::vector<Row> rows = {
      {std::make_shared<Integer>(), u"", u""},
      {std::make_shared<Integer>(), u"0", u"0"},
      {std::make_shared<Integer>(), u"-17", u"-17"},
      {std::make_shared<Integer>(), u"abc", u""},
      {std::make_shared<Integer>(), u"2147483648", u""},
      {std::make_shared<Longint>(), u"9000000000", u"9000000000"},
      {std::make_shared<Real>(), u"", u""},
      {std::make_shared<Real>(), u"0", u"0"},
      {std::make_shared<Real>(), u"35.08", u"35.080"},
      {std::make_shared<Real>(), u"1,5", u"1.500"},
      {std::make_shared<Real>(), u"x1", u""},
      {std::make_shared<Decimal>(), u"", u""},
      {std::make_shared<Decimal>(), u"0.00", u"0.00"},
      {std::make_shared<Boolean>(), u"ja", u"1"},
      {std::make_shared<Boolean>(), u"nein", u"0"},
      {std::make_shared<SetObj>(), u"{0,2..5}", u"{0,2..5}"},
      {std::make_shared<Date>(), u"2008-03-07", u"2008-03-07"},
      {std::make_shared<Date>(), u"7.3.2008", u""},
      {std::make_shared<Time>(), u"14:05", u"14:05:00"},
      {std::make_shared<Stamp>(), u"2008-03-07 14:05:09.042", u"2008-03-07 14:05:09.042"},
      {std::make_shared<Blob>(), u"aGFsbG8=", u"aGFsbG8="},
      {std::make_shared<Reference>(), u"42", u"42"},
      {std::make_shared<Reference>(), u"-5", u"0"},
  };
  for (const Row& r : rows) {
    auto s = std::static_pointer_cast<Simple>(r.obj);
    s->StrSet(r.in);
    EXPECT_EQ(s->StrGet(), r.out) << s->Qualident().size() << " in " << r.in.size();
    EXPECT_EQ(s->StrLen(), static_cast<int>(r.out.size()));
  }
  Integer i;
  i.StrSet(u"");
  EXPECT_TRUE(i.null);
  EXPECT_EQ(i.val, 0);
  Real zero;
  zero.val = 0.0;
  zero.null = false;
  EXPECT_EQ(zero.StrGet(), u"0");
}

// A real holds what its text form reads back as, so that a value is the same before and
// after it went through the data file; one too large for a double is no value, not 0.
TEST_F(Objects, RealHoldsWhatItsTextFormReadsBack) {
  struct Row {
    std::u16string in;
    bool null;
    double val;
  } rows[] = {{u"35.0849", false, 35.085},
              {u"35.08", false, 35.08},
              {u"0.0004", false, 0.0},
              {u"1" + std::u16string(308, u'0'), false, 1e308},
              {u"1" + std::u16string(309, u'0'), true, 0.0},
              {u"-1E400", true, 0.0}};
  for (const Row& r : rows) {
    Real x;
    x.StrSet(r.in);
    EXPECT_EQ(x.null, r.null) << r.in.size();
    EXPECT_DOUBLE_EQ(x.val, r.val) << r.in.size();
    Real back;
    back.StrSet(x.StrGet());
    EXPECT_EQ(back.val, x.val) << r.in.size();
  }
}

// Numbers in the stored form are read directly; every text must give exactly what the
// general reader gives (for reals, rounded to the stored decimals).
TEST_F(Objects, NumbersReadTheirStoredFormAsTheGeneralReaderDoes) {
  std::vector<std::u16string> texts = {u"0",
                                       u"-0",
                                       u"0.000",
                                       u"-0.5",
                                       u"1.",
                                       u".5",
                                       u"1.2345",
                                       u"999999999999999",
                                       u"99999999999999.9",
                                       u"9999999999999999",
                                       u"0.001",
                                       u"-7.125",
                                       u"1e3"};
  std::mt19937 rng(23);
  const std::u16string digits = u"0123456789";
  for (int i = 0; i < 3000; ++i) {
    std::u16string t;
    if (rng() % 3 == 0) t += u'-';
    for (unsigned n = 1 + rng() % 16; n > 0; --n) t += digits[rng() % 10];
    if (rng() % 2 == 0) {
      t += u'.';
      for (unsigned n = rng() % 5; n > 0; --n) t += digits[rng() % 10];
    }
    texts.push_back(t);
  }
  for (const std::u16string& t : texts) {
    Real r;
    r.StrSet(t);
    const bool fits = RuduzedoStrings::RealFits(t);
    const double general = fits ? Real::Stored(RuduzedoStrings::Real(t)) : 0.0;
    const bool valid = fits && std::isfinite(general);
    EXPECT_EQ(r.null, !valid) << U8(t);
    if (valid) {
      EXPECT_EQ(std::memcmp(&r.val, &general, sizeof general), 0) << U8(t);
    }
    int32_t plain = 0;
    if (RuduzedoObjects::PlainInt(t, plain)) {
      EXPECT_TRUE(RuduzedoStrings::IntValid(t)) << U8(t);
      EXPECT_EQ(plain, RuduzedoStrings::Int(t)) << U8(t);
    }
  }
  int32_t v = 0;
  EXPECT_TRUE(RuduzedoObjects::PlainInt(u"-999999999", v));
  EXPECT_EQ(v, -999999999);
  for (std::u16string_view no : {u"", u"-", u"1234567890", u"+1", u"1 ", u"1.0"}) {
    EXPECT_FALSE(RuduzedoObjects::PlainInt(no, v)) << U8(no);
  }
}

TEST_F(Objects, CompareIsNumericAmongNumbersAndTextualOtherwise) {
  auto i = std::make_shared<Integer>();
  auto r = std::make_shared<Real>();
  auto s = std::make_shared<String>();
  i->StrSet(u"10");
  r->StrSet(u"9.5");
  s->StrSet(u"9");
  EXPECT_EQ(i->Compare(r), 0);  // 9.5 converted as by Set: rounded to 10
  i->StrSet(u"11");
  EXPECT_EQ(i->Compare(r), 1);
  EXPECT_EQ(r->Compare(i), -1);
  EXPECT_EQ(i->Compare(s), 1);  // "9" parsed as a number, not compared as text
  EXPECT_EQ(s->Compare(i), 1);  // a string compares texts: "9" > "11"
  auto d = std::make_shared<Decimal>();
  d->StrSet(u"1.25");
  auto d2 = std::make_shared<Decimal>();
  d2->StrSet(u"1.3");
  EXPECT_EQ(d->Compare(d2), -1);  // exact, not rounded to one scale
}

TEST_F(Objects, CopyIsAnIndependentObjectOfTheSameType) {
  auto b = std::make_shared<Blob>();
  b->StrSet(u"AAEC");
  auto c = std::dynamic_pointer_cast<Blob>(b->Copy());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->len, 3);
  b->Clear();
  EXPECT_EQ(c->StrGet(), u"AAEC");
}

TEST_F(Objects, RefMultiRules) {
  RefMulti m;
  m.Add(250);
  m.Add(0);
  m.Add(-3);
  m.Add(250);
  EXPECT_EQ(m.Count(), 1);
  m.Add(251);
  m.Add(252);
  m.Remove(251);
  EXPECT_EQ(m.StrGet(), u"250,252");
  m.Add(253);  // takes the free slot
  EXPECT_EQ(m.StrGet(), u"250,253,252");
  m.id = {250, 0, 251};
  EXPECT_EQ(m.StrGet(), u"250,251");
  m.StrSet(u" 1, 2,x,,3 ,2");
  EXPECT_EQ(m.StrGet(), u"1,2,3");
  EXPECT_EQ(m.Count(), 3);
  // Blanks anywhere in an item are dropped; ids need not be short or without zeros.
  m.StrSet(u" 0012 ,3 4, 123456789,2147483647, 0,2147483648");
  EXPECT_EQ(m.StrGet(), u"12,34,123456789,2147483647");
  m.StrSet(u"");
  EXPECT_EQ(m.Count(), 0);
}

// A list read from text holds what adding its ids one by one gives, slot for slot; a
// long list is read in one pass (the benchmarks time it).
TEST_F(Objects, RefMultiTextOfAnyLengthReadsLikeAddingEachId) {
  const std::u16string small = u"5, 3,0,5,-2,x,,7,3,9,11,13";
  RefMulti added;
  for (int32_t i : {5, 3, 0, 5, -2, 7, 3, 9, 11, 13}) added.Add(i);
  RefMulti read;
  read.StrSet(small);
  EXPECT_EQ(read.id, added.id);
  EXPECT_EQ(read.id.size(), 8u);  // grown in steps of 4

  constexpr int n = 200000;
  std::u16string text;
  std::vector<int32_t> expected;
  for (int i = 1; i <= n; ++i) {
    const int32_t id = i % 10 == 0 ? i - 5 : i;  // every tenth repeats an earlier id
    text += RuduzedoStrings::IntToStr(id) + u",";
    if (i % 10 != 0) expected.push_back(id);
  }
  read.StrSet(text);
  EXPECT_EQ(read.Count(), static_cast<int>(expected.size()));
  expected.resize((expected.size() + 3) / 4 * 4, 0);
  EXPECT_EQ(read.id, expected);
}

// ---- Complex ----

TEST_F(Objects, ComplexSetCopiesSharedNamesAndLogsTheOthers) {
  auto a = std::make_shared<Rec>(u"Test.A", std::vector<std::u16string>{u"name", u"n", u"only"});
  auto b = std::make_shared<Rec>(u"Test.B", std::vector<std::u16string>{u"n", u"name", u"x"});
  b->Name().StrSet(u"Hans");
  std::static_pointer_cast<Simple>(b->Field(u"n"))->StrSet(u"7");
  std::static_pointer_cast<Simple>(a->Field(u"only"))->StrSet(u"kept");
  int before = logLines->Count(u"RuduzedoObjects.Complex.Set");
  a->Set(b);
  EXPECT_EQ(a->Name().val, u"Hans");
  EXPECT_EQ(std::static_pointer_cast<Simple>(a->Field(u"n"))->StrGet(), u"7");
  EXPECT_EQ(std::static_pointer_cast<Simple>(a->Field(u"only"))->StrGet(), u"kept");
  EXPECT_EQ(logLines->Count(u"RuduzedoObjects.Complex.Set"), before + 1);
  EXPECT_EQ(logLines->Count(u"Test.B.only not found"), 1);
  EXPECT_EQ(a->Compare(b), 0);  // "only" is missing in b and skipped
  b->Name().StrSet(u"Anna");
  EXPECT_EQ(a->Compare(b), 1);

  EXPECT_EQ(a->Field(u"nope"), nullptr);
  EXPECT_EQ(logLines->Count(u"Test.A.nope not found"), 1);
  EXPECT_EQ(a->Label(u"name", u""), u"Name");
}

// ---- Object manager ----

TEST_F(Objects, ChangeProtocolRunsInOrder) {
  auto pm = std::make_shared<RecordingPm>();
  OmPtr om = OmNew(pm);
  auto obs = std::make_shared<JournalObserver>();
  om->subject.Attach(obs);
  auto r = NewRec(u"a");
  om->Add(r);
  EXPECT_EQ(r->id, 1);
  EXPECT_EQ(r->Om(), om);
  EXPECT_EQ(journal, (std::vector<std::string>{"check 1", "notify 1 stored 0", "trigger 1 stored 1",
                                               "observer 1"}));
  journal.clear();
  r->Name().StrSet(u"b");
  om->AddOrUpdate(r);
  EXPECT_EQ(journal, (std::vector<std::string>{"check 2", "notify 1 stored 1", "trigger 2 stored 1",
                                               "observer 1"}));
  EXPECT_EQ(pm->notified.back(), std::make_pair(1, true));
  EXPECT_EQ(logLines->Count(u"Info: RuduzedoObjects.ObjectManager.CheckLog Update Test.Rec.id 1"),
            1);
}

TEST_F(Objects, FailingCheckChangesNothingAndLogs) {
  auto pm = std::make_shared<RecordingPm>();
  OmPtr om = OmNew(pm);
  auto r = NewRec(u"a");
  r->failCheck = true;
  om->Add(r);
  EXPECT_EQ(r->id, 0);
  EXPECT_FALSE(r->HasOm());
  EXPECT_TRUE(pm->notified.empty());
  EXPECT_EQ(om->Count(), 0);
  EXPECT_EQ(logLines->Count(u"Error: RuduzedoObjects.ObjectManager.CheckLog Add Test.Rec.id 0"), 1);
  EXPECT_EQ(logLines->Count(u"Info: CheckMsg Error name flag 3"), 1);
}

TEST_F(Objects, RemoveRunsTheTriggerFirst) {
  auto pm = std::make_shared<RecordingPm>();
  OmPtr om = OmNew(pm);
  auto parent = NewRec(u"parent");
  auto c1 = NewRec(u"c1");
  auto c2 = NewRec(u"c2");
  om->Add(c1);
  om->Add(c2);
  parent->Refs()->Add(c1->id);
  parent->Refs()->Add(c2->id);
  om->Add(parent);
  pm->notified.clear();
  journal.clear();
  om->Remove(parent);
  // The parent's trigger ran while it was still stored and removed its children first.
  EXPECT_EQ(journal.front(), "check 3");
  EXPECT_EQ(journal[1], "trigger 3 stored 1");
  EXPECT_EQ(pm->notified,
            (std::vector<std::pair<int32_t, bool>>{{-1, true}, {-2, true}, {-3, true}}));
  EXPECT_EQ(parent->id, -3);
  EXPECT_EQ(om->Count(), 0);
  EXPECT_EQ(om->Get(3), nullptr);
}

TEST_F(Objects, ArrCopyAddRenumbersTheGroup) {
  OmPtr om = OmNew(nullptr);
  om->maxid = 300;
  ComplexArr group;
  for (int32_t id = 247; id <= 254; ++id) {
    auto r = NewRec(u"r" + std::u16string(1, static_cast<char16_t>(u'0' + id % 10)));
    r->id = id;
    group.push_back(r);
  }
  auto head = std::static_pointer_cast<Rec>(group[0]);
  head->Ref()->id = 248;
  head->Refs()->StrSet(u"250,251,999,254");
  std::static_pointer_cast<Rec>(group[1])->Ref()->id = 999;
  group.insert(group.begin() + 2, nullptr);  // empty entries are dropped

  ComplexArr copies = om->ArrCopyAdd(group);
  ASSERT_EQ(copies.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(copies[i]->id, 301 + i);
  auto c0 = std::static_pointer_cast<Rec>(copies[0]);
  EXPECT_EQ(c0->Ref()->id, 302);
  EXPECT_EQ(c0->Refs()->StrGet(), u"304,305,308");
  EXPECT_EQ(std::static_pointer_cast<Rec>(copies[1])->Ref()->id, 0);
  EXPECT_EQ(head->id, 247);  // the originals are untouched
  EXPECT_EQ(head->Refs()->StrGet(), u"250,251,999,254");
  EXPECT_EQ(om->maxid, 308);
  EXPECT_EQ(om->Get(305), copies[4]);
}

TEST_F(Objects, ArrCopyAddStoresNothingWhenOneCheckFails) {
  OmPtr om = OmNew(nullptr);
  auto stored = NewRec(u"stored");
  om->Add(stored);
  auto a = NewRec(u"a");
  auto b = NewRec(u"b");
  b->failCheck = true;
  a->id = 5;
  b->id = 6;
  EXPECT_TRUE(om->ArrCopyAdd({a, b}).empty());
  EXPECT_EQ(om->Count(), 1);
  EXPECT_EQ(om->ArrGetAll().front(), stored);
}

TEST_F(Objects, ArrGetAllSearchAndSort) {
  OmPtr om = OmNew(nullptr);
  for (auto [name, q] :
       std::vector<std::pair<std::u16string, std::u16string>>{{u"x", u"Test.Zeta"},
                                                              {u"c", u"Test.Alpha"},
                                                              {u"a", u"Test.Zeta"},
                                                              {u"b", u"Test.Alpha"}}) {
    om->Add(NewRec(name, q));
  }
  std::vector<std::pair<std::u16string, int32_t>> got;
  for (const auto& o : om->ArrGetAll()) got.emplace_back(o->Qualident(), o->id);
  EXPECT_EQ(got,
            (std::vector<std::pair<std::u16string, int32_t>>{
                {u"Test.Alpha", 2}, {u"Test.Alpha", 4}, {u"Test.Zeta", 1}, {u"Test.Zeta", 3}}));

  ComplexArr zeta = om->Search(FiQualidentNew(u"Test.Zeta"), OrderNew(u"name", false), 0, 0);
  ASSERT_EQ(zeta.size(), 2u);
  EXPECT_EQ(zeta[0]->id, 3);
  ComplexArr byName = om->Search(FiQualidentNew(u"Test.Alpha"), OrderNew(u"name", true), 0, 1);
  ASSERT_EQ(byName.size(), 1u);
  EXPECT_EQ(byName[0]->id, 2);  // "c" first when descending
  auto f = FiQualidentNew(u"Test.Alpha");
  f->Append(FiEqualNew(u"name", u"b"));
  ComplexArr one = om->Search(f, nullptr, 0, 0);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0]->id, 4);
  EXPECT_TRUE(om->Search(f, nullptr, 5, 0).empty());
}

// Sorting looks each object's keys up once; the result must be what comparing the
// objects key by key in a stable sort gives, for every kind of key and direction.
TEST_F(Objects, SortGivesTheOrderOfComparingObjectByObject) {
  OmPtr om = OmNew(nullptr);
  std::mt19937 rng(7);
  for (int i = 0; i < 300; ++i) {
    const std::u16string name(1, static_cast<char16_t>(u'a' + rng() % 5));
    om->Add(NewRec(name, rng() % 2 ? u"Test.Alpha" : u"Test.Zeta"));
  }
  const std::vector<OrderPtr> orders = {
      OrderNew(u"name", false), OrderNew(u"name", true, OrderNew(u"id", true)),
      OrderNew(u"Qualident", true, OrderNew(u"name", false)),
      OrderNew(u"gibtsNicht", false, OrderNew(u"name", true)), OrderNew(u"id", false)};
  for (const OrderPtr& order : orders) {
    ComplexArr sorted = om->ArrGetAll();
    std::shuffle(sorted.begin(), sorted.end(), rng);
    ComplexArr expected = sorted;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](const ComplexPtr& a, const ComplexPtr& b) {
                       return RuduzedoObjects::OrderCompare(a, b, order) < 0;
                     });
    om->Sort(sorted, order);
    ASSERT_EQ(sorted.size(), expected.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      ASSERT_EQ(sorted[i], expected[i]) << U8(order->field.Str()) << " at " << i;
    }
  }
}

TEST_F(Objects, StartupLoadsTheStoreAndContinuesItsIds) {
  class LoadingPm : public PersistenceManager {
   public:
    int startups = 0;
    ComplexArr Startup() override {
      if (++startups > 1) {
        written = om->ArrGetAll();
        return {};
      }
      auto a = NewRec(u"a");
      a->IdSet(40);
      auto b = NewRec(u"no id");
      return {a, b};
    }
    ComplexArr written;
  };
  auto pm = std::make_shared<LoadingPm>();
  OmPtr om = OmNew(pm);
  EXPECT_EQ(pm->startups, 2);
  EXPECT_EQ(om->maxid, 41);  // the object without id was kept under a fresh one
  EXPECT_EQ(pm->written.size(), 2u);
  auto c = NewRec(u"c");
  om->Add(c);
  EXPECT_EQ(c->id, 42);
  EXPECT_EQ(std::static_pointer_cast<Rec>(om->Get(40))->Name().val, u"a");
  EXPECT_EQ(TrapCode([&] { om->Add(c); }), 21);
  EXPECT_EQ(TrapCode([&] { om->Set(NewRec(u"no id")); }), 23);
  auto other = NewRec(u"other type", u"Test.Other");
  other->id = 40;
  EXPECT_EQ(TrapCode([&] { om->Set(other); }), 22);  // replacement of another type
}

TEST_F(Objects, ReferenceResolvesThroughTheManager) {
  OmPtr om = OmNew(nullptr);
  auto a = NewRec(u"a");
  om->Add(a);
  Reference r;
  EXPECT_TRUE(r.Check(om));
  r.id = a->id;
  EXPECT_TRUE(r.Check(om));
  r.id = 77;
  EXPECT_FALSE(r.Check(om));
  RefMulti m;
  m.StrSet(u"77,1");
  EXPECT_EQ(m.ObjGetAll(om).size(), 1u);
  EXPECT_EQ(m.CheckDangling(om), std::vector<int32_t>{77});
  r.id = a->id;
  r.ObjRemove(om);
  EXPECT_EQ(om->Count(), 0);
}

}  // namespace
