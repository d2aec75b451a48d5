#include "base/objects/RuduzedoObjects2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoMath.h"
#include "base/core/Trap.h"
#include "tests/support/LogLines.h"
#include "tests/support/TrapCode.h"

namespace {

using namespace RuduzedoObjects2;
using RuduzedoObjects::FieldEntry;

class Objects2 : public ::testing::Test {
 protected:
  void SetUp() override {
    RuduzedoLog::Init();
    RuduzedoObjects::Init();
    RuduzedoObjects2::Init();
    logLines = LogLines::Watch();
  }
  void TearDown() override {
    LogLines::Unwatch(logLines);
    labelOm = nullptr;
  }
  std::shared_ptr<LogLines> logLines;
};

TEST_F(Objects2, CurrencyTextForms) {
  struct Row {
    std::u16string in;
    int64_t val;
    bool null;
    std::u16string out;
  };
  for (const Row& r :
       {Row{u"12.345", 1235, false, u"12.35"}, Row{u"-12.345", -1234, false, u"-12.34"},
        Row{u"0", 0, false, u"0.00"}, Row{u"1234,5", 123450, false, u"1234.50"},
        Row{u"abc", 0, true, u""}, Row{u"", 0, true, u""}, Row{u"1.000,00", 0, true, u""}}) {
    Currency c;
    c.val = 99;  // any earlier value is replaced
    c.null = false;
    c.StrSet(r.in);
    EXPECT_EQ(c.val, r.val) << std::string(r.in.begin(), r.in.end());
    EXPECT_EQ(c.null, r.null);
    EXPECT_EQ(c.StrGet(), r.out);
  }
  auto a = std::make_shared<Currency>();
  auto b = std::make_shared<Currency>();
  a->StrSet(u"100");
  b->StrSet(u"20");
  EXPECT_EQ(a->Compare(b), 1);  // by amount, not by text
  EXPECT_EQ(TrapCode([&] { a->Set(std::make_shared<RuduzedoObjects::Integer>()); }),
            Ruduzedo::trapTypeGuard);
  EXPECT_NE(std::dynamic_pointer_cast<Currency>(RuduzedoObjects::New(u"RuduzedoObjects2.Currency")),
            nullptr);
}

// Amounts in their stored form are read by a shortcut; every text must still give what
// the general decimal reader gives, at the edges of the shortcut and beyond them.
TEST_F(Objects2, CurrencyReadsEveryTextAsTheDecimalReaderDoes) {
  std::vector<std::u16string> texts = {u"0",
                                       u"-0",
                                       u"-0.00",
                                       u"0.5",
                                       u"-0.05",
                                       u"7.",
                                       u".5",
                                       u"+1",
                                       u"--1",
                                       u"1-",
                                       u"1..2",
                                       u"12,34",
                                       u"1.234",
                                       u"-1.235",
                                       u"999999999999999.99",
                                       u"-999999999999999.99",
                                       u"1000000000000000",
                                       u"9999999999999999.99",
                                       u"92233720368547758.07",
                                       u"92233720368547758.08",
                                       u"-92233720368547758.08",
                                       u"00012.30",
                                       u"1 ",
                                       u" 1",
                                       u"١٢"};
  std::mt19937 rng(19);
  const std::u16string alphabet = u"0123456789";
  for (int i = 0; i < 2000; ++i) {
    std::u16string t;
    if (rng() % 3 == 0) t += u'-';
    for (unsigned n = 1 + rng() % 18; n > 0; --n) t += alphabet[rng() % 10];
    if (rng() % 2 == 0) {
      t += u'.';
      for (unsigned n = rng() % 4; n > 0; --n) t += alphabet[rng() % 10];
    }
    texts.push_back(t);
  }
  for (const std::u16string& t : texts) {
    RuduzedoMath::Decimal d;
    const bool ok = RuduzedoMath::Decimal::StrValid(t) && d.StrSetScale(t, 2);
    Currency c;
    c.StrSet(t);
    const std::string shown(t.begin(), t.end());
    EXPECT_EQ(c.null, !ok) << shown;
    EXPECT_EQ(c.val, ok ? d.val : 0) << shown;
  }
}

// A text type this module does not know, which a run-time type holds by reference.
class Note : public RuduzedoObjects::String {
 public:
  ObjectPtr New() const override { return std::make_shared<Note>(); }
};

// New objects of a run-time type get cleared fields of the prototype's types, their
// own ones, for common value types and others alike; a field handed out keeps its
// object, with every value, alive.
TEST_F(Objects2, DynObjectsGetClearedFieldsOfTheirOwn) {
  auto fields = std::make_shared<std::vector<FieldEntry>>();
  fields->emplace_back(u"betrag", std::make_shared<Currency>());
  fields->emplace_back(u"datum", std::make_shared<RuduzedoObjects::Date>());
  fields->emplace_back(u"name", std::make_shared<String64>());
  fields->emplace_back(u"tage", std::make_shared<RuduzedoObjects::Integer>());
  fields->emplace_back(u"notiz", std::make_shared<Note>());
  auto proto = DynConstruct(fields, u"Test2.Gemischt", 0);
  auto simple = [](Dyn& d, std::size_t i) -> RuduzedoObjects::Simple& {
    return dynamic_cast<RuduzedoObjects::Simple&>(d.FieldAt(i));
  };
  for (std::size_t i = 0; i < fields->size(); ++i) simple(*proto, i).StrSet(u"2024-05-06");
  for (int round = 0; round < 2; ++round) {
    auto d = std::static_pointer_cast<Dyn>(proto->New());
    ASSERT_EQ(d->Layout()->Size(), fields->size());
    for (std::size_t i = 0; i < fields->size(); ++i) {
      EXPECT_EQ(typeid(d->FieldAt(i)), typeid(*(*fields)[i].obj)) << i;
      EXPECT_NE(&d->FieldAt(i), &proto->FieldAt(i)) << i;
      EXPECT_EQ(simple(*d, i).StrGet(), u"") << i;
    }
    simple(*d, 0).StrSet(u"12.5");
    simple(*d, 4).StrSet(u"eine Notiz");
    auto kept = std::static_pointer_cast<Currency>(d->Field(u"betrag"));
    auto note = d->Field(u"notiz");
    std::weak_ptr<Dyn> object = d;
    d.reset();
    EXPECT_FALSE(object.expired());
    EXPECT_EQ(kept->val, 1250);
    EXPECT_EQ(std::static_pointer_cast<Note>(note)->val, u"eine Notiz");
    kept.reset();
    note.reset();
    EXPECT_TRUE(object.expired());
  }
  EXPECT_EQ(simple(*proto, 3).StrGet(), u"");  // "2024-05-06" is no integer
  EXPECT_EQ(simple(*proto, 4).StrGet(), u"2024-05-06");
}

// Bounded texts of one kind compare by code units, as any two simple objects compare by
// their text forms.
TEST_F(Objects2, BoundedStringsCompareAsTheirTexts) {
  const std::u16string texts[] = {u"", u"a", u"b", u"ab", u"\u00e4", u"z", u"Z", u"a "};
  for (const auto& a : texts) {
    for (const auto& b : texts) {
      auto x = std::make_shared<String64>();
      auto y = std::make_shared<String64>();
      auto plain = std::make_shared<RuduzedoObjects::String>();
      x->StrSet(a);
      y->StrSet(b);
      plain->StrSet(b);
      const int c = a.compare(b);
      const int expected = (c > 0) - (c < 0);
      EXPECT_EQ(x->Compare(y), expected)
          << std::string(a.begin(), a.end()) << " : " << std::string(b.begin(), b.end());
      EXPECT_EQ(x->Compare(plain), expected);  // another kind: by the text forms
    }
  }
}

TEST_F(Objects2, BoundedStrings) {
  String16 s;
  s.StrSet(u"123456789012345");
  EXPECT_EQ(s.StrLen(), 15);
  EXPECT_EQ(TrapCode([&] { s.StrSet(u"1234567890123456"); }), Ruduzedo::trapStringTooLong);
  EXPECT_EQ(s.StrGet(), u"123456789012345");  // unchanged by the refused text

  auto longer = std::make_shared<String32>();
  longer->StrSet(u"1234567890123456");
  EXPECT_EQ(TrapCode([&] { s.Set(longer); }), Ruduzedo::trapStringTooLong);
  auto n = std::make_shared<RuduzedoObjects::Integer>();
  n->StrSet(u"42");
  s.Set(n);
  EXPECT_EQ(s.StrGet(), u"42");
  EXPECT_EQ(String256().Qualident(), u"RuduzedoObjects2.String256");
  EXPECT_NE(
      std::dynamic_pointer_cast<String128>(RuduzedoObjects::New(u"RuduzedoObjects2.String128")),
      nullptr);
}

RuduzedoObjects::Fields TwoFields() {
  return std::make_shared<const std::vector<FieldEntry>>(std::vector<FieldEntry>{
      {u"name", std::make_shared<String64>()}, {u"wert", std::make_shared<Currency>()}});
}

TEST_F(Objects2, DynFieldsAndCaseMapping) {
  auto proto = DynConstruct(TwoFields(), u"Test2.Posten", 3);
  auto d = std::dynamic_pointer_cast<Dyn>(RuduzedoObjects::New(u"Test2.Posten"));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Version(), 3);
  EXPECT_NE(&d->FieldAt(0), &proto->FieldAt(0));  // every object has fields of its own

  EXPECT_EQ(d->Field(u"name").get(), &d->FieldAt(0));
  EXPECT_FALSE(logLines->Has(u"mapped to"));
  EXPECT_EQ(d->Field(u"Name").get(), &d->FieldAt(0));
  EXPECT_TRUE(logLines->Has(u"Debug RuduzedoObjects2.Dyn.Field: Name mapped to Test2.Posten.name"));
  EXPECT_EQ(d->Field(u"preis"), nullptr);
  EXPECT_TRUE(logLines->Has(u"Test2.Posten.preis not found"));

  auto f = d->Fields();
  ASSERT_EQ(f->size(), 2u);
  EXPECT_EQ((*f)[1].name, u"wert");
  // Every object of the type refers to the same name texts.
  auto other = std::dynamic_pointer_cast<Dyn>(RuduzedoObjects::New(u"Test2.Posten"));
  EXPECT_EQ(&(*other->Fields())[1].name.Str(), &(*f)[1].name.Str());
  EXPECT_EQ(TrapCode([] { DynConstruct(TwoFields(), u"Test2.Posten", 0); }), 30);
  EXPECT_EQ(TrapCode([] { DynConstruct(TwoFields(), u"Test2.Neg", -1); }), 22);
}

// An object with captions of its own in German and English.
class Captioned : public RuduzedoObjects::Complex {
 public:
  ObjectPtr New() const override { return std::make_shared<Captioned>(); }
  std::u16string Qualident() const override { return u"Test2.Captioned"; }
  RuduzedoObjects::Fields Fields() override { return TwoFields(); }
  std::u16string Label(std::u16string_view field, std::u16string_view lang) override {
    if (field != u"wert") return {};
    return lang == u"de" ? u"Wert des Postens in Euro" : u"Value";
  }
  std::u16string LabelLang() override { return langs; }
  std::u16string langs = u"de,en";
};

std::shared_ptr<Label> StoredLabel(std::u16string_view lang, std::u16string_view caption,
                                   std::u16string_view shortCaption = u"") {
  auto l = std::make_shared<Label>();
  l->qualidentField->StrSet(u"Test2.Captioned.wert");
  l->language->StrSet(lang);
  l->label->StrSet(caption);
  l->short_->StrSet(shortCaption);
  return l;
}

TEST_F(Objects2, LabelCompletionAndChecks) {
  auto om = RuduzedoObjects::OmNew(nullptr);
  om->Add(StoredLabel(u"de", u"Betrag"));
  auto obj = std::make_shared<Captioned>();

  std::vector<LabelPtr> all = LabelGetAll(om, obj, u"wert");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->label->StrGet(), u"Betrag");  // the stored one first
  EXPECT_EQ(all[1]->language->StrGet(), u"en");
  EXPECT_EQ(all[1]->label->StrGet(), u"Value");
  EXPECT_EQ(all[1]->qualidentField->StrGet(), u"Test2.Captioned.wert");

  obj->langs = u"";
  all = LabelGetAll(nullptr, obj, u"wert");  // no manager, no languages
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]->label->StrGet(), u"Value");
  all = LabelGetAll(nullptr, obj, u"name");  // no caption: the field name
  EXPECT_EQ(all[0]->label->StrGet(), u"Name");

  // A second label for the same field and language is a duplicate, also while it is
  // being added to the label store; flags 0-2 for missing parts.
  labelOm = om;
  auto dup = StoredLabel(u"de", u"Summe");
  om->Add(dup);
  EXPECT_EQ(dup->id, 0);
  EXPECT_TRUE(logLines->Has(u"CheckMsg Error  4"));
  RuduzedoObjects::Flags flags = 0;
  EXPECT_FALSE(StoredLabel(u"", u"")->Check(RuduzedoObjects::stepAdd, flags));
  EXPECT_EQ(flags, 0b110u);
  EXPECT_TRUE(StoredLabel(u"", u"")->Check(RuduzedoObjects::stepRemove, flags));
}

TEST_F(Objects2, LabelLookupChoosesByLanguage) {
  auto om = RuduzedoObjects::OmNew(nullptr);
  auto obj = std::make_shared<Captioned>();
  obj->langs = u"";
  om->Add(StoredLabel(u"de", u"Betrag"));
  EXPECT_EQ(LabelLookup(om, obj, u"wert", u"fr")->language->StrGet(), u"de");  // the only one
  om->Add(StoredLabel(u"en", u"", u"Amount"));
  LabelPtr en = LabelLookup(om, obj, u"wert", u"fr");
  EXPECT_EQ(en->language->StrGet(), u"en");
  EXPECT_EQ(en->label->StrGet(), u"Amount");  // an empty caption shows the short one
  EXPECT_EQ(en->id, 0);                       // a copy, not the stored label
  EXPECT_EQ(LabelLookup(om, obj, u"wert", u"de-AT,de;q=0.8")->label->StrGet(), u"Betrag");

  auto own = std::make_shared<Captioned>();
  LabelPtr de = LabelLookup(RuduzedoObjects::OmNew(nullptr), own, u"wert", u"de");
  EXPECT_EQ(de->short_->StrGet(), u"Wert des Posten");  // first 15 characters
  EXPECT_EQ(de->short_->StrGet().size(), 15u);
}

TEST_F(Objects2, FiContainsIgnoresCase) {
  auto om = RuduzedoObjects::OmNew(nullptr);
  om->Add(StoredLabel(u"de", u"Miete der Räume"));
  om->Add(StoredLabel(u"en", u"Rent"));
  EXPECT_EQ(om->Search(FiContainsNew(u"label", u"MIETE"), nullptr, 0, 0).size(), 1u);
  EXPECT_EQ(om->Search(FiContainsNew(u"label", u"RÄUME"), nullptr, 0, 0).size(), 1u);
  EXPECT_EQ(om->Search(FiContainsNew(u"label", u""), nullptr, 0, 0).size(), 2u);
  EXPECT_EQ(TrapCode([&] { om->Search(FiContainsNew(u"nope", u"x"), nullptr, 0, 0); }), 100);
}

std::shared_ptr<Currency> Amount(std::u16string_view s) {
  auto c = std::make_shared<Currency>();
  c->StrSet(s);
  return c;
}

TEST_F(Objects2, TableSortPutsEmptyCellsLast) {
  Table t;
  t.Resize(4, 2);
  std::vector<std::shared_ptr<Currency>> amounts = {Amount(u"20"), nullptr, Amount(u"100"),
                                                    Amount(u"5")};
  for (int r = 0; r < 4; ++r) {
    t.data[r][0] = amounts[r];
    auto tag = std::make_shared<String16>();
    tag->StrSet(std::u16string(1, static_cast<char16_t>(u'a' + r)));
    t.data[r][1] = tag;
  }
  auto tags = [&t] {
    std::u16string s;
    for (auto& row : t.data) s += row[1]->StrGet();
    return s;
  };
  t.Sort({0, -1, 1}, 0);
  EXPECT_EQ(tags(), u"dacb");
  t.Sort({0}, 1u);
  EXPECT_EQ(tags(), u"cadb");  // descending, the empty cell still last
  EXPECT_EQ(TrapCode([&] { t.Sort({2}, 0); }), 21);
  EXPECT_EQ(TrapCode([&] { t.Sort(std::vector<int>(33, 0), 0); }), 20);

  Table one;
  one.Resize(1, 1);
  one.data[0][0] = Amount(u"1");
  one.Sort({0}, 0);
  EXPECT_EQ(one.data[0][0]->StrGet(), u"1.00");

  t.Resize(2, 3);  // keeps what lies in both shapes
  EXPECT_EQ(t.data[0][0]->StrGet(), u"100.00");
  EXPECT_EQ(t.data[0][2], nullptr);
  t.head[0] = u"Betrag";
  t.Clear();
  EXPECT_EQ(t.head[0], u"");
  EXPECT_EQ(t.data[0][0]->StrGet(), u"");
}

}  // namespace
