/*
 * Tests complex objects described by member lists, and the text files they are stored in. A record
 * names its members in ListMembers. ObjWriter writes records as tab-separated lines and puts a
 * type header before a line whenever the type changes. ObjReader reads the lines as a log: a line
 * replaces the object of its id, and a negative id removes it. A manager on a PmFile appends each
 * change to a data file and compacts the file when it starts. TestFiles keeps every file in memory
 * and can make sync, truncate, rename and exclusive opens fail, to check that a refused change
 * leaves file and memory as stored.
 */
#include "std/RudorovObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/objects/RuduzedoObjects2.h"
#include "tests/support/LogLines.h"
#include "tests/support/U8.h"

// Record types shaped like the calculator's: plain members of field types, a nested
// record and an array of records.
namespace ObjTest {

using RudorovObjects::Members;
using RuduzedoObjects2::Currency;
using RuduzedoObjects2::String128;
using RuduzedoObjects2::String64;

// A plain struct, not a complex object. Nested in Kosten's array, its members appear in the field
// table as sonstige[i].name and sonstige[i].wert.
struct Posten {
  String64 name;
  Currency wert;
  void ListMembers(Members& m) {
    m(u"name", name);
    m(u"wert", wert);
  }
};

// Nested by value in Kosten, so its members appear with the prefix raum.
struct Raum {
  Currency miete;
  RuduzedoObjects::Integer eiQm;
  void ListMembers(Members& m) {
    m(u"miete", miete);
    m(u"eiQm", eiQm);
  }
};

// Its field table flattens raum and the ten Posten into 2 + 10 × 2 = 22 entries.
class Kosten : public RudorovObjects::ComplexOf<Kosten> {
 public:
  Raum raum;
  std::array<Posten, 10> sonstige;
  void ListMembers(Members& m) override {
    m(u"raum", raum);
    m(u"sonstige", sonstige);
  }
};

// The ListMembers order is the column order the writer uses: typ, name, kosten, tage, woStd.
class Personal : public RudorovObjects::ComplexOf<Personal> {
 public:
  String64 typ;
  String128 name;
  Currency kosten;
  RuduzedoObjects::Integer tage;
  RuduzedoObjects::Real woStd;
  void ListMembers(Members& m) override {
    m(u"typ", typ);
    m(u"name", name);
    m(u"kosten", kosten);
    m(u"tage", tage);
    m(u"woStd", woStd);
  }
};

// Shares "name" and "kosten" with Personal.
class Mitarbeiter : public RudorovObjects::ComplexOf<Mitarbeiter> {
 public:
  Currency kosten;
  RuduzedoObjects::String notiz;
  String128 name;
  // The order differs from Personal's, since Set matches fields by name, not by position.
  void ListMembers(Members& m) override {
    m(u"kosten", kosten);
    m(u"notiz", notiz);
    m(u"name", name);
  }
};

// umsatz and kosten hold one id each and are written as that number, 0 when unset. personal and
// erweiterung hold comma lists such as 250,251,252.
class Kalkulation : public RudorovObjects::ComplexOf<Kalkulation> {
 public:
  String128 name;
  RuduzedoObjects::Reference umsatz;
  RuduzedoObjects::Reference kosten;
  RuduzedoObjects::RefMulti personal;
  RuduzedoObjects::RefMulti erweiterung;
  void ListMembers(Members& m) override {
    m(u"name", name);
    m(u"umsatz", umsatz);
    m(u"kosten", kosten);
    m(u"personal", personal);
    m(u"erweiterung", erweiterung);
  }
};

// A record whose last field came after files were written.
class Praxis : public RudorovObjects::ComplexOf<Praxis> {
 public:
  String128 name;
  RuduzedoObjects::Integer stuehle;
  void ListMembers(Members& m) override {
    m(u"name", name);
    m(u"stuehle", stuehle);
  }
  // One flag per member, in ListMembers order: name is required and stuehle optional. A header
  // without stuehle therefore reads with stuehle empty and is written back without it.
  const std::vector<bool>* OptionalFields() const override {
    static const std::vector<bool> optional = {false, true};
    return &optional;
  }
};

// A group that takes its parts with it when it is removed.
class Bund : public RudorovObjects::ComplexOf<Bund> {
 public:
  RuduzedoObjects::RefMulti teile;
  void ListMembers(Members& m) override { m(u"teile", teile); }
  void Trigger(int step) override {
    // At the remove step teile.ObjRemoveAll runs, which the "remove with its parts" case depends
    // on.
    if (step == RuduzedoObjects::stepRemove) teile.ObjRemoveAll(Om());
  }
};

}  // namespace ObjTest

namespace {

using namespace RudorovObjects;
using ObjTest::Kalkulation;
using ObjTest::Kosten;
using ObjTest::Personal;
using RuduzedoObjects::OmNew;
using RuduzedoObjects::OmPtr;

// Files in memory, with names compared lower-cased like the host's, a count of the
// times written bytes were stored, and switches that make renames and storing fail.
class TestFiles : public VexohostFiles::Factory {
 public:
  // Sync counts each call. With failSync set, it fails and marks the handle so LastFailure reports
  // noSpace. Truncate cuts the file back and clears that mark unless failTruncate is set.
  class MemHostFile : public VexohostFiles::File {
   public:
    MemHostFile(std::shared_ptr<RuduzedoFiles::MemFile> m, TestFiles* owner)
        : mem(std::move(m)), owner_(owner) {}
    int Len() const override { return mem->Len(); }
    std::shared_ptr<RuduzedoFiles::Reader> RdNew() override { return mem->RdNew(); }
    std::shared_ptr<RuduzedoFiles::Writer> WrNew() override { return mem->WrNew(); }
    void Close() override {}
    void Flush() override {}
    bool Sync() override {
      ++owner_->syncs;
      if (owner_->failSync) failed_ = true;
      return !owner_->failSync;
    }
    Failure LastFailure() const override { return failed_ ? Failure::noSpace : Failure::none; }
    bool Truncate(int len) override {
      if (owner_->failTruncate) return false;
      // Truncating to a length past the end leaves the file as it is.
      mem->len = std::min(len, mem->len);
      failed_ = false;
      return true;
    }
    std::shared_ptr<RuduzedoFiles::MemFile> mem;

   private:
    TestFiles* owner_;
    bool failed_ = false;
  };

  std::map<std::u16string, std::shared_ptr<RuduzedoFiles::MemFile>> files;
  int syncs = 0;
  bool failRename = false;
  bool failSync = false;      // stands in for a full disk
  bool failTruncate = false;  // and for a device that cannot even cut a file back
  // Makes only FileNew and exclusive opens fail; shared opens still succeed.
  bool failOpen = false;

  static std::u16string Key(std::u16string_view name) {
    std::u16string k(name);
    RuduzedoStrings::Lower(k);
    return k;
  }
  // A temporary memory file that is never entered in the map.
  VexohostFiles::FilePtr Temp() override { return Wrap(RuduzedoFiles::MemFileNew()); }
  void Delete(std::u16string_view name) override { files.erase(Key(name)); }
  VexohostFiles::DirInfoPtr DirList(std::u16string_view) override { return nullptr; }
  bool FileExists(std::u16string_view name) override { return files.contains(Key(name)); }
  VexohostFiles::FileInfoPtr FileList(std::u16string_view) override { return nullptr; }
  VexohostFiles::FilePtr FileNew(std::u16string_view name) override {
    if (failOpen) return nullptr;
    auto m = RuduzedoFiles::MemFileNew();
    files[Key(name)] = m;
    return Wrap(m);
  }
  // Every open wraps the same MemFile, so several handles may be open on one file at once and see
  // each other's writes.
  VexohostFiles::FilePtr FileOpen(std::u16string_view name, bool shared) override {
    if (failOpen && !shared) return nullptr;
    auto it = files.find(Key(name));
    return it == files.end() ? nullptr : Wrap(it->second);
  }
  // Joins the path and each name with a slash. With failRename set, or no such file, nothing
  // changes and nothing is reported.
  void Rename(std::u16string_view path, std::u16string_view oldName,
              std::u16string_view newName) override {
    if (failRename) return;
    std::u16string dir = path.empty() ? u"" : std::u16string(path) + u"/";
    auto it = files.find(Key(dir + std::u16string(oldName)));
    if (it == files.end()) return;
    auto m = it->second;
    files.erase(it);
    files[Key(dir + std::u16string(newName))] = m;
  }

  // The file's content as UTF-8 text; "" when absent.
  std::string Text(std::u16string_view name) {
    auto it = files.find(Key(name));
    if (it == files.end()) return "";
    std::vector<RuduzedoFiles::Byte> b(static_cast<size_t>(it->second->Len()));
    if (!b.empty()) it->second->RdNew()->ReadBlock(std::span(b), 0, static_cast<int>(b.size()));
    return std::string(b.begin(), b.end());
  }
  // Replaces any file of that name with a new one holding the bytes as given.
  void Put(std::u16string_view name, std::string_view text) {
    auto m = RuduzedoFiles::MemFileNew();
    auto w = m->WrNew();
    for (char c : text) w->Write(static_cast<RuduzedoFiles::Byte>(c));
    files[Key(name)] = m;
  }

 private:
  VexohostFiles::FilePtr Wrap(std::shared_ptr<RuduzedoFiles::MemFile> m) {
    return std::make_shared<MemHostFile>(std::move(m), this);
  }
};

class ObjectFiles : public ::testing::Test {
 protected:
  // The four record types are registered only while Personal is unregistered, so later tests do
  // not register them again. Every test gets a fresh TestFiles and a new log watch.
  void SetUp() override {
    RuduzedoLog::Init();
    RuduzedoFiles::Init();
    RuduzedoObjects::Init();
    RuduzedoObjects2::Init();
    if (!RuduzedoObjects::Registered(u"ObjTest.Personal")) {
      RuduzedoObjects::Register(std::make_shared<Personal>());
      RuduzedoObjects::Register(std::make_shared<ObjTest::Mitarbeiter>());
      RuduzedoObjects::Register(std::make_shared<Kalkulation>());
      RuduzedoObjects::Register(std::make_shared<Kosten>());
    }
    files = std::make_shared<TestFiles>();
    VexohostFiles::Set(files);
    logLines = LogLines::Watch();
  }
  void TearDown() override {
    LogLines::Unwatch(logLines);
    VexohostFiles::Set(nullptr);
  }

  // Reads an object file given as UTF-8 text.
  ComplexArr ReadText(std::string_view text, ObjReader* reader = nullptr) {
    files->Put(u"in.txt", text);
    ObjReader local;
    // A caller's reader lets the test inspect skipped, failed and problem after the read.
    ObjReader& rd = reader ? *reader : local;
    rd.ConnectTo(files->FileOpen(u"in.txt", true));
    return rd.ReadAll();
  }
  std::string WriteText(const ComplexArr& arr) {
    ObjWriter w;
    // FileNew replaces out.txt, so the text holds only this array.
    w.ConnectTo(files->FileNew(u"out.txt"));
    w.WriteArr(arr);
    return files->Text(u"out.txt");
  }
  // A fresh manager on the data file, as at program start.
  OmPtr Start(std::shared_ptr<PmFile>* pmOut = nullptr) {
    auto pm = PmFileNew(u"Data/Kalk.txt");
    // A test keeps the PmFile to close it before a later Start reads the same file.
    if (pmOut) *pmOut = pm;
    return OmNew(pm);
  }

  std::shared_ptr<TestFiles> files;
  std::shared_ptr<LogLines> logLines;
};

std::shared_ptr<Personal> NewPersonal(std::u16string_view typ, std::u16string_view name,
                                      std::u16string_view kosten, std::u16string_view tage,
                                      std::u16string_view woStd) {
  // New on a temporary prototype returns a cleared record of the same type, held by a shared
  // pointer.
  auto p = std::static_pointer_cast<Personal>(Personal().New());
  p->typ.StrSet(typ);
  p->name.StrSet(name);
  p->kosten.StrSet(kosten);
  p->tage.StrSet(tage);
  p->woStd.StrSet(woStd);
  return p;
}

// Field names joined with a trailing space, e.g. "a b betrag c ".
std::u16string Names(const RuduzedoObjects::Fields& f) {
  std::u16string s;
  for (const auto& e : *f) s += e.name.Str() + u" ";
  return s;
}

// ---- Complex objects with member lists ----

TEST_F(ObjectFiles, FieldTableFollowsDeclarationWithPaths) {
  auto k = std::static_pointer_cast<Kosten>(RuduzedoObjects::New(u"ObjTest.Kosten"));
  ASSERT_NE(k, nullptr);
  auto f = k->Fields();
  ASSERT_EQ(f->size(), 22u);
  EXPECT_EQ((*f)[0].name, u"raum.miete");
  EXPECT_EQ((*f)[1].name, u"raum.eiQm");
  for (int i = 0; i < 10; ++i) {
    std::u16string idx = RuduzedoStrings::IntToStr(i);
    EXPECT_EQ((*f)[2 + 2 * i].name, u"sonstige[" + idx + u"].name");
    EXPECT_EQ((*f)[3 + 2 * i].name, u"sonstige[" + idx + u"].wert");
  }
  // Every field is cleared, found by its path, and the record's own.
  EXPECT_TRUE(k->sonstige[9].wert.null);
  // Field by path returns the member object itself. sonstige[10] is past the last index 9 and
  // gives null.
  EXPECT_EQ(k->Field(u"sonstige[3].wert").get(), &k->sonstige[3].wert);
  EXPECT_EQ(k->Field(u"sonstige[10].wert"), nullptr);
  // k2 is made from k but has its own fields: the put into k2 leaves k's miete null, and k's eiQm
  // of 120 does not reach k2.
  auto k2 = std::static_pointer_cast<Kosten>(k->New());
  k->raum.eiQm.StrSet(u"120");
  std::static_pointer_cast<RuduzedoObjects::Simple>(k2->Field(u"raum.miete"))->StrSet(u"7.50");
  // Currency keeps hundredths: "7.50" becomes 750.
  EXPECT_EQ(k2->raum.miete.val, 750);
  EXPECT_TRUE(k->raum.miete.null);
  EXPECT_EQ(k->raum.eiQm.val, 120);
  EXPECT_TRUE(k2->raum.eiQm.null);
  EXPECT_EQ(k->Qualident(), u"ObjTest.Kosten");
  EXPECT_EQ(Names(Personal().Fields()), u"typ name kosten tage woStd ");
}

// A text field that counts its living instances, to see fields made together end together.
class Counted : public RuduzedoObjects::String {
 public:
  // Raised by the constructor and lowered by the destructor, so it counts the instances alive.
  static inline int live = 0;
  Counted() { ++live; }
  Counted(const Counted&) = delete;
  ~Counted() override { --live; }
  // New makes a fresh Counted, so records made by New get fields of their own.
  RuduzedoObjects::ObjectPtr New() const override { return std::make_shared<Counted>(); }
};

// Three Counted fields per record, placed around a Currency, so Counted::live shows whose fields
// still exist.
class Trio : public RudorovObjects::ComplexOf<Trio> {
 public:
  Counted a, b;
  RuduzedoObjects2::Currency betrag;
  Counted c;
  void ListMembers(Members& m) override {
    m(u"a", a);
    m(u"b", b);
    m(u"betrag", betrag);
    m(u"c", c);
  }
};

// A field handed out keeps its record, with every value, alive; when it is let go the
// record's fields end together.
TEST_F(ObjectFiles, AFieldHandedOutKeepsItsRecord) {
  auto proto = std::static_pointer_cast<Trio>(Trio().New());
  const int before = Counted::live - 3;  // without the prototype's three
  const int perRecord = 3;
  for (int round = 0; round < 3; ++round) {
    auto t = std::static_pointer_cast<Trio>(proto->New());
    // The prototype's three plus t's three.
    EXPECT_EQ(Counted::live, before + 2 * perRecord);
    t->c.StrSet(std::u16string(300, u'x'));  // a text of its own on the heap
    t->betrag.StrSet(u"12.34");
    // Field hands out a pointer that shares ownership of the whole record, so the record outlives
    // t.reset() for as long as kept exists.
    auto kept = std::static_pointer_cast<RuduzedoObjects2::Currency>(t->Field(u"betrag"));
    std::weak_ptr<Trio> record = t;
    t.reset();
    EXPECT_FALSE(record.expired());
    EXPECT_EQ(kept->val, 1234);
    kept->StrSet(u"-0.5");
    // "-0.5" is stored as -50 hundredths and read back with two decimals.
    EXPECT_EQ(record.lock()->betrag.StrGet(), u"-0.50");
    // The 300-character text in c is still there, so the whole record stayed alive, not just
    // betrag.
    EXPECT_EQ(record.lock()->c.val.size(), 300u);
    // Letting kept go ends the record and its three Counted fields together, leaving the
    // prototype's three.
    kept.reset();
    EXPECT_TRUE(record.expired());
    EXPECT_EQ(Counted::live, before + perRecord);
  }
  // New records are cleared whatever the one they were made from holds.
  proto->a.StrSet(u"gesetzt");
  proto->betrag.StrSet(u"7");
  // A record made by New is cleared even though the prototype's a and betrag hold values.
  auto fresh = std::static_pointer_cast<Trio>(proto->New());
  EXPECT_TRUE(fresh->a.IsVoid());
  EXPECT_TRUE(fresh->betrag.null);
  EXPECT_EQ(Names(fresh->Fields()), u"a b betrag c ");
  // A record not held by a shared pointer still shows its fields.
  Trio local;
  local.betrag.StrSet(u"1");
  EXPECT_EQ(local.Field(u"betrag").get(), &local.betrag);
  fresh.reset();
  proto.reset();
  EXPECT_EQ(Counted::live, before + perRecord);  // `local`'s
}

TEST_F(ObjectFiles, SetBetweenTypesSharingSomeFields) {
  auto p = NewPersonal(u"ZA", u"Inhaber", u"115000", u"217", u"35.08");
  auto m = std::static_pointer_cast<ObjTest::Mitarbeiter>(ObjTest::Mitarbeiter().New());
  m->notiz.StrSet(u"bleibt");
  // Set fills each of m's fields from p by name. name and kosten are taken; notiz has no match in
  // Personal, keeps its value, and the miss is logged once.
  m->Set(p);
  EXPECT_EQ(m->name.StrGet(), u"Inhaber");
  // "115000" becomes 11500000 hundredths.
  EXPECT_EQ(m->kosten.val, 11500000);
  EXPECT_EQ(m->notiz.StrGet(), u"bleibt");
  EXPECT_EQ(logLines->Count(u"ObjTest.Personal.notiz not found"), 1);
  // Copy gives a separate record that compares equal (0); changing the copy leaves p as it was.
  auto copy = std::static_pointer_cast<Personal>(p->Copy());
  EXPECT_EQ(copy->Compare(p), 0);
  copy->name.StrSet(u"Kopie");
  EXPECT_EQ(p->name.StrGet(), u"Inhaber");
}

// ---- Writing ----

TEST_F(ObjectFiles, WriterHeadersOnlyOnTypeChange) {
  auto p1 = NewPersonal(u"ZA", u"Inhaber", u"115000.00", u"217", u"35.08");
  p1->IdSet(250);
  auto p2 = NewPersonal(u"ZFA", u"Helferin", u"", u"", u"");
  p2->IdSet(251);
  auto p3 = NewPersonal(u"Azubi", u"", u"0", u"0", u"0");
  p3->IdSet(252);
  auto k = std::static_pointer_cast<Kalkulation>(Kalkulation().New());
  k->IdSet(247);
  k->name.StrSet(u"Einzelpraxis 2 Behandlungsstühle");
  k->umsatz.id = 248;
  k->personal.StrSet(u"250,251,252");
  // Headers appear only before the first Personal and before the Kalkulation, and the null entry
  // writes nothing. Currency cells get two decimals and the real woStd three ("35.080"). Empty
  // fields give empty cells, and the unset kosten reference gives 0.
  EXPECT_EQ(WriteText({p1, p2, nullptr, p3, k}),
            "ObjTest.Personal.0\ttyp\tname\tkosten\ttage\twoStd\r\n"
            "250\tZA\tInhaber\t115000.00\t217\t35.080\r\n"
            "251\tZFA\tHelferin\t\t\t\r\n"
            "252\tAzubi\t\t0.00\t0\t0\r\n"
            "ObjTest.Kalkulation.0\tname\tumsatz\tkosten\tpersonal\terweiterung\r\n"
            "247\tEinzelpraxis 2 Behandlungsst\xC3\xBChle\t248\t0\t250,251,252\t\r\n");
}

// A field added after files were written is left out while it is empty, so those
// files keep their bytes; a line that has it gets a header naming it, and the next
// line without it a header without it again. Every line reads back.
TEST_F(ObjectFiles, AnOptionalFieldIsWrittenOnlyWhereItHasAValue) {
  // The dynamic type is built once. neu is named optional, so the writer leaves its column out
  // while it is empty.
  if (!RuduzedoObjects::Registered(u"ObjTest.DynUmsatz")) {
    auto fields = std::make_shared<std::vector<RuduzedoObjects::FieldEntry>>();
    fields->emplace_back(u"jahr", std::make_shared<RuduzedoObjects2::Currency>());
    fields->emplace_back(u"neu", std::make_shared<RuduzedoObjects2::Currency>());
    fields->emplace_back(u"min", std::make_shared<RuduzedoObjects2::Currency>());
    const std::u16string_view optional[] = {u"neu"};
    RuduzedoObjects2::DynConstruct(fields, u"ObjTest.DynUmsatz", 0, optional);
  }
  auto made = [](int32_t id, std::u16string_view jahr, std::u16string_view neu) {
    auto o = std::static_pointer_cast<RuduzedoObjects::Complex>(
        RuduzedoObjects::New(u"ObjTest.DynUmsatz"));
    o->IdSet(id);
    std::static_pointer_cast<RuduzedoObjects2::Currency>(o->Field(u"jahr"))->StrSet(jahr);
    std::static_pointer_cast<RuduzedoObjects2::Currency>(o->Field(u"neu"))->StrSet(neu);
    return o;
  };
  // Rows 1 and 2 have neu empty. Row 3 has "0", which is a value, so it gets a header with neu.
  // Row 4 goes back to the header without it.
  const std::string text = WriteText(
      {made(1, u"100", u""), made(2, u"200", u""), made(3, u"300", u"0"), made(4, u"400", u"")});
  EXPECT_EQ(text,
            "ObjTest.DynUmsatz.0\tjahr\tmin\r\n"
            "1\t100.00\t\r\n"
            "2\t200.00\t\r\n"
            "ObjTest.DynUmsatz.0\tjahr\tneu\tmin\r\n"
            "3\t300.00\t0.00\t\r\n"
            "ObjTest.DynUmsatz.0\tjahr\tmin\r\n"
            "4\t400.00\t\r\n");
  ComplexArr back = ReadText(text);
  ASSERT_EQ(back.size(), 4u);
  auto neu = [&](int i) {
    return std::static_pointer_cast<RuduzedoObjects2::Currency>(back[i]->Field(u"neu"));
  };
  EXPECT_TRUE(neu(0)->null);
  EXPECT_FALSE(neu(2)->null);
  EXPECT_EQ(neu(2)->val, 0);
  EXPECT_TRUE(neu(3)->null);
  // Reading and writing again gives the same bytes, headers included.
  EXPECT_EQ(WriteText(back), text);
}

// A record type declares its optional fields as a run-time type does: a file without
// the column reads with the field empty, and what was read is written back as it was.
TEST_F(ObjectFiles, ARecordTypeDeclaresItsOptionalFieldsToo) {
  if (!RuduzedoObjects::Registered(u"ObjTest.Praxis")) {
    RuduzedoObjects::Register(std::make_shared<ObjTest::Praxis>());
  }
  const std::string text =
      "ObjTest.Praxis.0\tname\r\n"
      "1\tA\r\n"
      "ObjTest.Praxis.0\tname\tstuehle\r\n"
      "2\tB\t3\r\n"
      "ObjTest.Praxis.0\tname\r\n"
      "3\tC\r\n";
  ComplexArr back = ReadText(text);
  ASSERT_EQ(back.size(), 3u);
  auto stuehle = [&](int i) { return std::static_pointer_cast<ObjTest::Praxis>(back[i])->stuehle; };
  EXPECT_TRUE(stuehle(0).null);
  EXPECT_EQ(stuehle(1).val, 3);
  EXPECT_TRUE(stuehle(2).null);
  // Only object 2 has stuehle set, so writing back repeats the three headers exactly.
  EXPECT_EQ(WriteText(back), text);
}

// The writer forms cells without asking for the text forms; each cell must still be
// the escaped text form of its value.
TEST_F(ObjectFiles, WrittenCellsAreTheEscapedTextFormsOfTheValues) {
  // Covers empty, zero, one hundredth, negatives under one, and an amount with 14 integer digits.
  const std::u16string amounts[] = {
      u"",  u"0",          u"0.01",        u"-0.05", u"-1",
      u"5", u"1234567.89", u"-1234567.89", u"-0.10", u"99999999999999.99"};
  // Includes a character outside the BMP, a backslash, a tab, a control character and a newline.
  const std::u16string names[] = {u"plain", u"Beh\u00e4ndlungsst\u00fchle",
                                  u"\U0001F600 a\\b\tc\u20ac", u"\u00e4\x01\n"};
  int id = 1;
  for (const std::u16string& amount : amounts) {
    for (const std::u16string& name : names) {
      auto p = NewPersonal(u"ZA", name, amount, u"", u"");
      p->IdSet(id++);
      // The expected cells come from each field's StrGet and from Escape, so the writer's own
      // forming of cells must match the text forms.
      const std::string expected = "ObjTest.Personal.0\ttyp\tname\tkosten\ttage\twoStd\r\n" +
                                   RuduzedoStrings::ToUtf8(RuduzedoStrings::IntToStr(p->id)) +
                                   "\tZA\t" + RuduzedoStrings::ToUtf8(Escape(p->name.StrGet())) +
                                   "\t" + RuduzedoStrings::ToUtf8(p->kosten.StrGet()) + "\t\t\r\n";
      EXPECT_EQ(WriteText({p}), expected) << RuduzedoStrings::ToUtf8(amount);
    }
  }
}

TEST_F(ObjectFiles, EscapesRoundTrip) {
  std::u16string tricky =
      u"a\tb\\c\nd\re\x01"
      u"f\\t";
  auto p = NewPersonal(u"ZA", tricky, u"", u"", u"");
  p->IdSet(5);
  std::string text = WriteText({p});
  // In the written cell, tab becomes backslash t, backslash becomes a doubled backslash, newline
  // becomes backslash a and carriage return backslash d. The 0x01 character is not written.
  EXPECT_NE(text.find("a\\tb\\\\c\\ad\\de"
                      "f\\\\t"),
            std::string::npos);
  ComplexArr back = ReadText(text);
  ASSERT_EQ(back.size(), 1u);
  // Reading back restores tab, backslash, newline and carriage return; the 0x01 character does not
  // come back.
  EXPECT_EQ(std::static_pointer_cast<Personal>(back[0])->name.StrGet(), u"a\tb\\c\nd\ref\\t");

  struct Row {
    std::u16string in;
    bool ok;
    std::u16string out;
  };
  // Known escapes decode. An unknown escape (\x) or a backslash at the end makes Unescape return
  // false.
  for (const Row& r : {Row{u"x\\ny", true, u"x\ny"}, Row{u"\\\\", true, u"\\"},
                       Row{u"bad\\x", false, u""}, Row{u"end\\", false, u""}}) {
    std::u16string out;
    EXPECT_EQ(Unescape(r.in, out), r.ok);
    if (r.ok) {
      EXPECT_EQ(out, r.out);
    }
  }
}

// ---- Reading ----

TEST_F(ObjectFiles, ReadAllIsALog) {
  // Trace: 7 is added, 8 added, 7 replaced by Dann, 9 added, and -7 removes 7. Then 8 is replaced
  // by "Acht neu", and -99 removes nothing, leaving 8 and 9.
  ComplexArr objs = ReadText(
      "ObjTest.Personal.0\ttyp\tname\r\n"
      "7\tZA\tErst\r\n"
      "8\tZFA\tAcht\r\n"
      "7\tZA\tDann\r\n"
      "9\tZMV\tNeun\r\n"
      "-7\r\n"
      "8\tZFA\tAcht neu\r\n"
      "-99\r\n");
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_EQ(objs[0]->id, 8);
  EXPECT_EQ(std::static_pointer_cast<Personal>(objs[0])->name.StrGet(), u"Acht neu");
  EXPECT_EQ(objs[1]->id, 9);
}

// The unknown type is logged once and its two lines skipped. File version 3 above the type's 0
// only warns. The unknown column gibtsNicht is ignored, and a header without a version is
// accepted. The blank line is passed over, and "250, 251" reads as 250,251.
TEST_F(ObjectFiles, HeadersDecideTypesVersionsAndFieldOrder) {
  ObjReader rd;
  ComplexArr objs = ReadText(
      "Nowhere.Unknown.0\ta\tb\n"
      "1\tx\ty\n"
      "2\tx\ty\n"
      "ObjTest.Personal.3\twoStd\tgibtsNicht\tname\n"
      "250\t35.08\tegal\tInhaber\n"
      "\n"
      "ObjTest.Kalkulation\tpersonal\n"
      "247\t250, 251\n",
      &rd);
  ASSERT_EQ(objs.size(), 2u);
  auto p = std::static_pointer_cast<Personal>(objs[0]);
  EXPECT_EQ(p->id, 250);
  EXPECT_EQ(p->name.StrGet(), u"Inhaber");
  EXPECT_DOUBLE_EQ(p->woStd.val, 35.08);
  EXPECT_TRUE(p->tage.null);  // no cell: cleared
  EXPECT_EQ(std::static_pointer_cast<Kalkulation>(objs[1])->personal.StrGet(), u"250,251");
  EXPECT_EQ(logLines->Count(u"Error: RudorovObjects.ObjReader.Read invalid qualident: "
                            u"Nowhere.Unknown.0"),
            1);
  EXPECT_EQ(logLines->Count(u"Warning: RudorovObjects.ObjReader.Read Object: ObjTest.Personal "
                            u"Version: 0 < File-Version: 3"),
            1);
  EXPECT_EQ(rd.skipped, 2);
  EXPECT_FALSE(rd.failed);
}

// A data file's appended part names the type before most lines, with the headers of
// a few types in turn. Headers met again are recognised by their text, also when more
// of them alternate than are remembered at once.
TEST_F(ObjectFiles, AlternatingHeadersKeepTheirOwnColumns) {
  // Eleven column orders, some with the unknown column x, repeated three times give 33 objects,
  // each line under its own header.
  const std::vector<std::string> columns = {
      "name\tkosten\ttage",    "kosten\tname\ttage",    "tage\tkosten\tname",
      "tage\tname\tkosten",    "name\ttage\tkosten",    "kosten\ttage\tname",
      "name\tx\tkosten\ttage", "x\tkosten\tname\ttage", "tage\tx\tkosten\tname",
      "name\tkosten\tx\ttage", "kosten\tname\ttage\tx"};
  // Cells derive from the id so every object can be checked: id 12 gets N12, 12.25 (1225
  // hundredths) and tage 12.
  auto value = [](std::string_view column, int id) -> std::string {
    if (column == "name") return "N" + std::to_string(id);
    if (column == "kosten") return std::to_string(id) + ".25";
    if (column == "tage") return std::to_string(id % 300);
    return "egal";
  };
  std::string text;
  int id = 0;
  for (int round = 0; round < 3; ++round) {
    for (const std::string& head : columns) {
      text += "ObjTest.Personal.0\t" + head + "\n";
      ++id;
      text += std::to_string(id);
      // Splits the header at tabs. At the last column find gives npos, substr takes the rest, and
      // the loop ends after writing that cell.
      std::size_t from = 0;
      for (;;) {
        const std::size_t tab = head.find('\t', from);
        text += "\t" + value(std::string_view(head).substr(from, tab - from), id);
        if (tab == std::string::npos) break;
        from = tab + 1;
      }
      text += "\n";
    }
  }
  ComplexArr objs = ReadText(text);
  ASSERT_EQ(objs.size(), static_cast<std::size_t>(id));
  for (const ComplexPtr& o : objs) {
    auto p = std::static_pointer_cast<Personal>(o);
    EXPECT_EQ(p->name.StrGet(), u"N" + RuduzedoStrings::IntToStr(p->id));
    EXPECT_EQ(p->kosten.val, p->id * 100 + 25) << p->id;
    EXPECT_EQ(p->tage.val, p->id % 300) << p->id;
  }
  // A few headers in turn are each resolved once.
  logLines->lines.clear();
  text.clear();
  for (int i = 1; i <= 20; ++i) {
    text += i % 2 ? "ObjTest.Personal.0\tx\tname\n" : "ObjTest.Kalkulation.0\tname\n";
    text += std::to_string(i) + (i % 2 ? "\tegal\tP\n" : "\tK\n");
  }
  EXPECT_EQ(ReadText(text).size(), 20u);
  EXPECT_EQ(logLines->Count(u"ObjTest.Personal.x not found"), 1);
}

// The type decides what a column name means (a dynamic type matches it without regard
// to case); it is asked once per header, not once per line.
TEST_F(ObjectFiles, ColumnsAreResolvedByTheTypeOncePerHeader) {
  if (!RuduzedoObjects::Registered(u"ObjTest.DynPosten")) {
    auto fields = std::make_shared<std::vector<RuduzedoObjects::FieldEntry>>();
    fields->emplace_back(u"name", std::make_shared<RuduzedoObjects2::String64>());
    fields->emplace_back(u"wert", std::make_shared<RuduzedoObjects2::Currency>());
    RuduzedoObjects2::DynConstruct(fields, u"ObjTest.DynPosten", 0);
  }
  // WERT matches wert without regard to case, and of the two name columns the later one wins.
  // fehlt matches nothing. Kosten takes member paths as column names.
  ComplexArr objs = ReadText(
      "ObjTest.DynPosten.0\tWERT\tname\tfehlt\tname\n"
      "1\t12,5\tA\tx\tB\n"
      "2\t3\tC\tx\tD\n"
      "ObjTest.Kosten.0\tsonstige[3].wert\traum.miete\n"
      "5\t7\t800\n");
  ASSERT_EQ(objs.size(), 3u);
  auto name = [&](int i) {
    return std::static_pointer_cast<RuduzedoObjects2::String64>(objs[i]->Field(u"name"))->StrGet();
  };
  auto wert = [&](int i) {
    return std::static_pointer_cast<RuduzedoObjects2::Currency>(objs[i]->Field(u"wert"))->val;
  };
  // "12,5" with a comma reads as 12.50, i.e. 1250 hundredths.
  EXPECT_EQ(wert(0), 1250);
  EXPECT_EQ(name(0), u"B");  // of two columns of one name, the later wins
  EXPECT_EQ(wert(1), 300);
  EXPECT_EQ(name(1), u"D");
  auto k = std::static_pointer_cast<Kosten>(objs[2]);
  EXPECT_EQ(k->sonstige[3].wert.val, 700);
  EXPECT_EQ(k->raum.miete.val, 80000);
  // The mapping and the miss are each logged once for two lines, so columns are resolved once per
  // header.
  EXPECT_EQ(logLines->Count(u"WERT mapped to ObjTest.DynPosten.wert"), 1);
  EXPECT_EQ(logLines->Count(u"ObjTest.DynPosten.fehlt not found"), 1);
}

TEST_F(ObjectFiles, LineEndsOfEveryKind) {
  // CRLF, LF and CR each end a line, and the last line needs no end.
  for (std::string_view end : {"\r\n", "\n", "\r"}) {
    std::string text = "ObjTest.Personal.0\ttyp\tname" + std::string(end) + "1\tZA\tEins" +
                       std::string(end) + "2\tZFA\tZwei";  // the last line without an end
    ComplexArr objs = ReadText(text);
    ASSERT_EQ(objs.size(), 2u) << end.size();
    EXPECT_EQ(std::static_pointer_cast<Personal>(objs[1])->name.StrGet(), u"Zwei");
  }
  EXPECT_TRUE(ReadText("").empty());
}

TEST_F(ObjectFiles, BadValuesAreSkippedFieldByField) {
  ComplexArr objs = ReadText(
      "ObjTest.Personal.0\ttyp\tname\tkosten\ttage\twoStd\n"
      "1\tZA\tEins\t12,5\tviele\t1e400\n"
      "2\tZA\tGut\t100\t5\t1.5\n"
      "-2147483648\tZA\tMin\n");
  ASSERT_EQ(objs.size(), 2u);
  auto p = std::static_pointer_cast<Personal>(objs[0]);
  EXPECT_EQ(p->name.StrGet(), u"Eins");
  EXPECT_EQ(p->kosten.val, 1250);  // the rest of the line is read
  EXPECT_TRUE(p->tage.null);
  EXPECT_TRUE(p->woStd.null);
  EXPECT_EQ(logLines->Count(u"ObjTest.Personal.tage invalid value: viele"), 1);
  EXPECT_EQ(std::static_pointer_cast<Personal>(objs[1])->name.StrGet(), u"Gut");
}

// A text as long as its field's capacity or longer is not cut or dropped: that would
// lose it for good once the object is stored again. Its line fails the read, or is
// skipped in lenient mode, and the log says which line.
TEST_F(ObjectFiles, TextTooLongForItsFieldFailsItsLine) {
  const std::string text =
      "ObjTest.Personal.0\ttyp\tname\tkosten\r\n"
      "1\tZA\tEins\t1\r\n"
      "2\tZA\t" +
      std::string(128, 'x') +
      "\t2\r\n"
      "3\t" +
      std::string(64, 't') +
      "\tDrei\t3\r\n"
      "4\tZA\t" +
      std::string(127, 'y') + "\t4\r\n";
  // A strict reader fails the whole read at the first such line. It records type, field, line and
  // the text cut to 64 characters.
  ObjReader strict;
  EXPECT_TRUE(ReadText(text, &strict).empty());
  EXPECT_TRUE(strict.failed);
  EXPECT_EQ(strict.problem.fault, ObjReader::Fault::textTooLong);
  EXPECT_EQ(strict.problem.line, 3);
  EXPECT_EQ(strict.problem.type, u"ObjTest.Personal");
  EXPECT_EQ(strict.problem.field, u"name");
  EXPECT_EQ(strict.problem.text, std::u16string(64, u'x'));  // cut for the log

  ObjReader lenient;
  lenient.strict = false;
  ComplexArr objs = ReadText(text, &lenient);
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_EQ(objs[0]->id, 1);
  EXPECT_EQ(objs[1]->id, 4);  // 127 characters fit String128
  EXPECT_EQ(std::static_pointer_cast<Personal>(objs[1])->name.StrGet(), std::u16string(127, u'y'));
  EXPECT_EQ(lenient.skipped, 2);
  EXPECT_EQ(lenient.problem.line, 3);                                             // the first
  EXPECT_EQ(logLines->Count(u"line 3: ObjTest.Personal.name text too long"), 2);  // both reads
  EXPECT_EQ(logLines->Count(u"line 4: ObjTest.Personal.typ text too long"), 1);
}

// Uploads must not lose what their fields cannot take: with `strictValues` the first such
// value fails the read and names its line and field.
TEST_F(ObjectFiles, StrictValuesFailOnAValueItsFieldDoesNotTake) {
  struct Case {
    std::string header, cell;
    bool taken;
  };
  // Rejected are amounts out of range or not numbers, integers above int32 or with a fraction, and
  // references that are negative, non-numeric or too large. Id lists are rejected for a repeat, an
  // empty item, a negative or a different separator.
  const Case cases[] = {
      {"ObjTest.Personal.0\tkosten", "12.50", true},
      {"ObjTest.Personal.0\tkosten", "1e308", false},
      {"ObjTest.Personal.0\tkosten", "nan", false},
      {"ObjTest.Personal.0\tkosten", "abc", false},
      {"ObjTest.Personal.0\tkosten", "12345678901234567890", false},
      {"ObjTest.Personal.0\ttage", "217", true},
      {"ObjTest.Personal.0\ttage", "2147483648", false},
      {"ObjTest.Personal.0\ttage", "1.5", false},
      {"ObjTest.Personal.0\twoStd", "35.080", true},
      {"ObjTest.Personal.0\twoStd", "nan", false},
      {"ObjTest.Personal.0\twoStd", "1e400", false},
      {"ObjTest.Kalkulation.0\tumsatz", "0", true},
      {"ObjTest.Kalkulation.0\tumsatz", "48", true},
      {"ObjTest.Kalkulation.0\tumsatz", "-48", false},
      {"ObjTest.Kalkulation.0\tumsatz", "x48", false},
      {"ObjTest.Kalkulation.0\tumsatz", "99999999999", false},
      {"ObjTest.Kalkulation.0\tpersonal", "0", true},
      {"ObjTest.Kalkulation.0\tpersonal", "250, 251,252", true},
      {"ObjTest.Kalkulation.0\tpersonal", "51,51", false},
      {"ObjTest.Kalkulation.0\tpersonal", "51,,52", false},
      {"ObjTest.Kalkulation.0\tpersonal", "51,-3", false},
      {"ObjTest.Kalkulation.0\tpersonal", "51;52", false},
  };
  for (const Case& c : cases) {
    const std::string text = c.header + "\n1\t\n2\t" + c.cell + "\n";
    ObjReader plain;
    // Without strictValues both lines are read whatever the cell holds.
    EXPECT_EQ(ReadText(text, &plain).size(), 2u) << c.cell;  // read as before
    ObjReader rd;
    rd.strictValues = true;
    rd.strict = false;  // decides alone
    ComplexArr objs = ReadText(text, &rd);
    EXPECT_EQ(rd.failed, !c.taken) << c.cell;
    if (c.taken) continue;
    EXPECT_TRUE(objs.empty()) << c.cell;
    EXPECT_EQ(rd.problem.fault, ObjReader::Fault::value) << c.cell;
    EXPECT_EQ(rd.problem.line, 3) << c.cell;
    // The field named is the header's column after the type.
    EXPECT_EQ(rd.problem.field,
              RuduzedoStrings::FromUtf8(c.header.substr(c.header.find('\t') + 1)));
    EXPECT_EQ(rd.problem.text, RuduzedoStrings::FromUtf8(c.cell));
  }
}

// A header that cannot be read names no columns: the lines below it are skipped, not
// read as objects of the header before it.
TEST_F(ObjectFiles, LinesBelowAnUnreadableHeaderAreSkipped) {
  ObjReader lenient;
  lenient.strict = false;
  ComplexArr objs = ReadText(
      "ObjTest.Personal.0\tname\n1\tA\n"
      "ObjTest.Kalku\\lation.0\tname\n2\tB\n"
      "ObjTest.Personal.0\tname\n3\tC\n",
      &lenient);
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_EQ(objs[0]->id, 1);
  EXPECT_EQ(objs[1]->id, 3);
  EXPECT_EQ(lenient.skipped, 2);
  EXPECT_EQ(lenient.problem.fault, ObjReader::Fault::escape);
  EXPECT_EQ(lenient.problem.line, 3);
}

TEST_F(ObjectFiles, LinesAreCountedWithEveryKindOfLineEnd) {
  ObjReader rd;
  files->Put(u"in.txt", "ObjTest.Personal.0\tname\r\n1\tA\n\n2\tB\r3\tC\r\n\r\n4\tD");
  rd.ConnectTo(files->FileOpen(u"in.txt", true));
  std::vector<int> lines;
  while (ComplexPtr o = rd.Read()) lines.push_back(rd.Line());
  EXPECT_EQ(lines, (std::vector<int>{2, 4, 5, 7}));
}

TEST_F(ObjectFiles, InvalidEscapeFailsTheWholeRead) {
  const std::string text =
      "ObjTest.Personal.0\ttyp\tname\n1\tZA\tEins\n2\tZA\tZw\\ei\n3\tZA\tDrei\n";
  ObjReader strict;
  EXPECT_TRUE(ReadText(text, &strict).empty());
  EXPECT_TRUE(strict.failed);
  EXPECT_EQ(strict.Read(), nullptr);  // stays failed

  ObjReader lenient;
  lenient.strict = false;
  // Lenient reading skips only that line and keeps objects 1 and 3.
  EXPECT_EQ(ReadText(text, &lenient).size(), 2u);
  EXPECT_EQ(lenient.skipped, 1);
}

TEST_F(ObjectFiles, ImportRenumbersIntoAManager) {
  // A manager without a PmFile. maxid 300 makes the next ids 301, 302 and 303.
  OmPtr om = OmNew(nullptr);
  om->maxid = 300;
  ComplexArr read = ReadText(
      "ObjTest.Kalkulation.0\tname\tumsatz\tpersonal\n"
      "247\tPraxis\t999\t250,251\n"
      "ObjTest.Personal.0\tname\n"
      "250\tA\n"
      "251\tB\n");
  // Copies get new ids in order. References inside the batch follow the new ids, so 250,251
  // becomes 302,303; umsatz 999 matches no object in the batch and becomes 0.
  ComplexArr copies = om->ArrCopyAdd(read);
  ASSERT_EQ(copies.size(), 3u);
  auto k = std::static_pointer_cast<Kalkulation>(copies[0]);
  EXPECT_EQ(k->id, 301);
  EXPECT_EQ(k->umsatz.id, 0);
  EXPECT_EQ(k->personal.StrGet(), u"302,303");
}

// ---- File persistence ----

TEST_F(ObjectFiles, EveryChangeIsAppendedAndStored) {
  std::shared_ptr<PmFile> pm;
  OmPtr om = Start(&pm);
  auto a = NewPersonal(u"ZA", u"A", u"1", u"", u"");
  auto b = NewPersonal(u"ZFA", u"B", u"2", u"", u"");
  // Each Add, Update and Remove syncs the data file once before returning.
  int syncs = files->syncs;
  om->Add(a);
  EXPECT_EQ(files->syncs, syncs + 1);
  om->Add(b);
  a->name.StrSet(u"A2");
  om->Update(a);
  om->Remove(b);
  EXPECT_EQ(files->syncs, syncs + 4);
  // Names are lower-cased, so data/kalk.txt is the same file. A removal is appended as the
  // object's line with its id negated.
  EXPECT_EQ(files->Text(u"data/kalk.txt"),
            "ObjTest.Personal.0\ttyp\tname\tkosten\ttage\twoStd\r\n"
            "1\tZA\tA\t1.00\t\t\r\n"
            "2\tZFA\tB\t2.00\t\t\r\n"
            "1\tZA\tA2\t1.00\t\t\r\n"
            "-2\tZFA\tB\t2.00\t\t\r\n");

  // The next start reads the log and writes one line per live object.
  pm->Close();
  // Start reads the appended log and writes the file back with one line per live object. It then
  // deletes the .input file it read from.
  OmPtr again = Start();
  ASSERT_EQ(again->Count(), 1);
  EXPECT_EQ(std::static_pointer_cast<Personal>(again->Get(1))->name.StrGet(), u"A2");
  EXPECT_EQ(files->Text(u"Data/Kalk.txt"),
            "ObjTest.Personal.0\ttyp\tname\tkosten\ttage\twoStd\r\n"
            "1\tZA\tA2\t1.00\t\t\r\n");
  EXPECT_FALSE(files->FileExists(u"Data/Kalk.txt.input"));
  auto c = NewPersonal(u"ZA", u"C", u"", u"", u"");
  again->Add(c);
  EXPECT_EQ(c->id, 2);  // ids continue after the highest id of the objects read
}

TEST_F(ObjectFiles, InterruptedStartIsRecoveredFromTheInput) {
  {
    OmPtr om = Start();
    om->Add(NewPersonal(u"ZA", u"A", u"", u"", u""));
    om->Add(NewPersonal(u"ZA", u"B", u"", u"", u""));
  }
  std::string before = files->Text(u"Data/Kalk.txt");
  // A start that stops after renaming the file and reading it ...
  auto pm = PmFileNew(u"Data/Kalk.txt");
  // Startup alone renames the data file to .input and reads it (two objects), leaving no data
  // file.
  EXPECT_EQ(pm->Startup().size(), 2u);
  EXPECT_FALSE(files->FileExists(u"Data/Kalk.txt"));
  EXPECT_EQ(files->Text(u"Data/Kalk.txt.input"), before);
  // ... and a rewrite cut short.
  files->Put(u"Data/Kalk.txt", "ObjTest.Personal.0\ttyp\tname\r\n1\tZA\tA\r\n");

  // A new start finds the .input left behind and recovers both objects from it rather than from
  // the cut-short data file.
  OmPtr om = Start();
  EXPECT_EQ(om->Count(), 2);
  EXPECT_FALSE(files->FileExists(u"Data/Kalk.txt.input"));
  EXPECT_NE(files->Text(u"Data/Kalk.txt").find("2\tZA\tB"), std::string::npos);
}

// A change that cannot be stored must not pass for saved, and a compaction that cannot
// be stored must keep its input.
TEST_F(ObjectFiles, StoringThatFailsIsRefusedAndACompactionThatFailsTrapsAndKeepsTheInput) {
  OmPtr om = Start();
  om->Add(NewPersonal(u"ZA", u"A", u"", u"", u""));
  std::string before = files->Text(u"Data/Kalk.txt");
  files->failSync = true;
  int code = 0;
  bool refused = false;
  try {
    om->Add(NewPersonal(u"ZA", u"B", u"", u"", u""));
  } catch (const RuduzedoObjects::NotStored& e) {
    refused = e.reason == RuduzedoObjects::NotStored::Reason::noSpace;
  } catch (const Ruduzedo::Trap& t) {
    code = t.Code();
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(logLines->Count(u"Data/Kalk.txt: the change could not be stored"), 1);
  EXPECT_EQ(files->Text(u"Data/Kalk.txt"), before);  // no part of the refused line

  std::string stored = files->Text(u"Data/Kalk.txt");
  code = 0;
  try {
    // The compaction cannot be synced, so Start traps with code 103 and keeps the .input holding
    // what was stored.
    Start();
  } catch (const Ruduzedo::Trap& t) {
    code = t.Code();
  }
  EXPECT_EQ(code, 103);
  EXPECT_EQ(files->Text(u"Data/Kalk.txt.input"), stored);
  files->failSync = false;
  // With syncs working again, the next start finds the one stored object.
  EXPECT_EQ(Start()->Count(), 1);
}

// Every kind of change against a store that refuses it: the data file keeps exactly
// what it had, the objects in memory (the very instances the caller holds) get back
// what the file holds, and once the store takes changes again the same change goes
// through and a restart reads what memory shows.
TEST_F(ObjectFiles, ARefusedChangeLeavesFileAndMemoryAsStoredAndGoesThroughLater) {
  if (!RuduzedoObjects::Registered(u"ObjTest.Bund")) {
    RuduzedoObjects::Register(std::make_shared<ObjTest::Bund>());
  }
  struct World {
    OmPtr om;
    std::shared_ptr<Personal> a, b, c;    // a and b stored, c not yet
    std::shared_ptr<ObjTest::Bund> bund;  // holds a and b
  };
  struct Case {
    const char* name;
    std::function<void(World&)> change;
  };
  // One case per kind of change. They include a removal that takes its parts through Bund's
  // Trigger, and three changes grouped into one by Change.
  const std::vector<Case> cases = {
      {"add", [](World& w) { w.om->Add(w.c); }},
      {"update",
       [](World& w) {
         w.a->name.StrSet(u"A geändert");
         w.om->Update(w.a);
       }},
      {"remove", [](World& w) { w.om->Remove(w.b); }},
      {"copies of a group",
       [](World& w) {
         w.om->ArrCopyAdd({w.a, w.b, w.bund});
       }},
      {"remove with its parts", [](World& w) { w.om->Remove(w.bund); }},
      {"several changes as one",
       [](World& w) {
         w.om->Change([&] {
           w.om->Add(w.c);
           w.bund->teile.Add(w.c->id);
           w.om->Update(w.bund);
         });
       }},
  };
  // Memory is compared as the text the writer makes of all its objects, so any field difference
  // shows.
  auto memory = [this](const OmPtr& om) { return WriteText(om->ArrGetAll()); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh files and a fresh manager per case, so no case sees another's data file.
    files = std::make_shared<TestFiles>();
    VexohostFiles::Set(files);
    World w;
    w.om = Start();
    w.a = NewPersonal(u"ZA", u"A", u"1.00", u"", u"");
    w.b = NewPersonal(u"ZFA", u"B", u"2.00", u"", u"");
    w.c = NewPersonal(u"ZMF", u"C", u"3.00", u"", u"");
    w.om->Add(w.a);
    w.om->Add(w.b);
    w.bund = std::static_pointer_cast<ObjTest::Bund>(ObjTest::Bund().New());
    w.bund->teile.Add(w.a->id);
    w.bund->teile.Add(w.b->id);
    w.om->Add(w.bund);
    const std::string file = files->Text(u"Data/Kalk.txt");
    const std::string held = memory(w.om);

    files->failSync = true;
    bool refused = false;
    try {
      c.change(w);
    } catch (const RuduzedoObjects::NotStored& e) {
      refused = e.reason == RuduzedoObjects::NotStored::Reason::noSpace;
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(files->Text(u"Data/Kalk.txt"), file);
    EXPECT_EQ(memory(w.om), held);
    EXPECT_EQ(w.om->Get(w.a->id), w.a);
    EXPECT_EQ(w.om->Get(w.b->id), w.b);
    EXPECT_EQ(w.om->Get(w.bund->id), w.bund);
    EXPECT_EQ(w.a->name.StrGet(), u"A");
    EXPECT_EQ(w.c->id, 0);
    EXPECT_FALSE(w.c->HasOm());

    files->failSync = false;
    // The same change goes through unaltered, and a restart then reads exactly what memory shows.
    c.change(w);
    EXPECT_NE(files->Text(u"Data/Kalk.txt"), file);
    const std::string now = memory(w.om);
    EXPECT_NE(now, held);
    EXPECT_EQ(memory(Start()), now);
  }
}

TEST_F(ObjectFiles, ADataFileThatDoesNotOpenRefusesTheChange) {
  std::shared_ptr<PmFile> pm;
  OmPtr om = Start(&pm);
  om->Add(NewPersonal(u"ZA", u"A", u"", u"", u""));
  pm->Close();  // the next change opens the file again
  files->failOpen = true;
  auto b = NewPersonal(u"ZA", u"B", u"", u"", u"");
  // Starts as io so the check proves the catch replaced it.
  RuduzedoObjects::NotStored::Reason reason = RuduzedoObjects::NotStored::Reason::io;
  EXPECT_THROW(
      {
        try {
          om->Add(b);
        } catch (const RuduzedoObjects::NotStored& e) {
          reason = e.reason;
          throw;
        }
      },
      RuduzedoObjects::NotStored);
  // A data file that cannot be opened for writing gives reason unavailable, and the object stays
  // out.
  EXPECT_EQ(reason, RuduzedoObjects::NotStored::Reason::unavailable);
  EXPECT_EQ(om->Count(), 1);
  files->failOpen = false;
  om->Add(b);
  EXPECT_EQ(Start()->Count(), 2);
}

// A refused change that cannot even be cut off again (the device fails that too):
// memory still takes the state before it, and no change is stored behind the cut line
// until the cut succeeds.
TEST_F(ObjectFiles, ARefusedChangeThatCannotBeCutOffHoldsBackLaterChanges) {
  OmPtr om = Start();
  auto a = NewPersonal(u"ZA", u"A", u"", u"", u"");
  om->Add(a);
  const std::string file = files->Text(u"Data/Kalk.txt");
  files->failSync = true;
  files->failTruncate = true;
  a->name.StrSet(u"A2");
  // The sync fails and the refused line cannot be cut off, so it stays in the file.
  EXPECT_THROW(om->Update(a), RuduzedoObjects::NotStored);
  EXPECT_EQ(a->name.StrGet(), u"A");  // from the part of the file before the cut line
  EXPECT_GT(files->Text(u"Data/Kalk.txt").size(), file.size());

  files->failSync = false;
  auto b = NewPersonal(u"ZA", u"B", u"", u"", u"");
  // While the cut is pending, a later change is refused even with sync working, and b gets no id.
  EXPECT_THROW(om->Add(b), RuduzedoObjects::NotStored);
  EXPECT_EQ(b->id, 0);

  files->failTruncate = false;
  // Once truncate works, the pending cut comes first: the file keeps its old bytes, and A2 is gone
  // before b is appended.
  om->Add(b);
  const std::string now = files->Text(u"Data/Kalk.txt");
  ASSERT_GT(now.size(), file.size());
  EXPECT_EQ(now.substr(0, file.size()), file);
  EXPECT_EQ(now.find("A2"), std::string::npos);
  OmPtr again = Start();
  EXPECT_EQ(again->Count(), 2);
  EXPECT_EQ(std::static_pointer_cast<Personal>(again->Get(a->id))->name.StrGet(), u"A");
}

TEST_F(ObjectFiles, UnreadLinesAreNeverCompactedAway) {
  // The first type is not registered, so its lines are not read; the last line has no end.
  std::string original =
      "Later.Module.Type.0\tx\r\n"
      "5\tsomething kept\r\n"
      "ObjTest.Personal.0\ttyp\tname\r\n"
      "6\tZA\tSechs\r\n"
      "7\tZA\tcut short";  // no line end
  files->Put(u"Data/Kalk.txt", original);
  OmPtr om = Start();
  // Objects 6 and 7, the latter read without a line end.
  EXPECT_EQ(om->Count(), 2);
  EXPECT_FALSE(files->FileExists(u"Data/Kalk.txt.input"));
  om->Add(NewPersonal(u"ZFA", u"Acht", u"", u"", u""));
  std::string now = files->Text(u"Data/Kalk.txt");
  // Because some lines were not read, the file is not compacted. The change is appended after a
  // CRLF that ends the unterminated last line.
  EXPECT_EQ(now.substr(0, original.size()), original);  // kept as it was ...
  EXPECT_EQ(now.substr(original.size()),                // ... with the change appended
            "\r\nObjTest.Personal.0\ttyp\tname\tkosten\ttage\twoStd\r\n8\tZFA\tAcht\t\t\t\r\n");
}

TEST_F(ObjectFiles, ATextTooLongKeepsTheDataFileUncompacted) {
  const std::string original =
      "ObjTest.Personal.0\ttyp\tname\r\n"
      "6\tZA\tSechs\r\n"
      "7\tZA\t" +
      std::string(300, 'n') + "\r\n";
  files->Put(u"Data/Kalk.txt", original);
  OmPtr om = Start();
  EXPECT_EQ(om->Count(), 1);  // object 7 is not taken without its name
  // A line was skipped, so the file is left as it was and not renamed.
  EXPECT_EQ(files->Text(u"Data/Kalk.txt"), original);
  EXPECT_FALSE(files->FileExists(u"Data/Kalk.txt.input"));
  EXPECT_EQ(logLines->Count(u"line 3: ObjTest.Personal.name text too long"), 1);
  EXPECT_EQ(logLines->Count(u"1 lines not read; the file is kept uncompacted"), 1);
  om->Add(NewPersonal(u"ZFA", u"Acht", u"", u"", u""));
  EXPECT_EQ(files->Text(u"Data/Kalk.txt").substr(0, original.size()), original);
}

TEST_F(ObjectFiles, FailedRenameReadsInPlaceAndAppends) {
  {
    OmPtr om = Start();
    om->Add(NewPersonal(u"ZA", u"A", u"", u"", u""));
  }
  // With rename failing, Start reads the data file in place, and later changes are appended to it.
  files->failRename = true;
  OmPtr om = Start();
  EXPECT_EQ(om->Count(), 1);
  om->Add(NewPersonal(u"ZA", u"B", u"", u"", u""));
  files->failRename = false;
  EXPECT_EQ(Start()->Count(), 2);
}

TEST_F(ObjectFiles, ReadOnlyVariantStoresNothing) {
  files->Put(u"Beispiel.txt", "ObjTest.Personal.0\tname\n1\tA\n");
  // The read-only variant reads the file. Changes stay in memory, nothing is written, and no
  // .input is made.
  OmPtr om = OmNew(PmRoFileNew(u"Beispiel.txt"));
  ASSERT_EQ(om->Count(), 1);
  om->Add(NewPersonal(u"ZA", u"B", u"", u"", u""));
  EXPECT_EQ(files->Text(u"Beispiel.txt"), "ObjTest.Personal.0\tname\n1\tA\n");
  EXPECT_FALSE(files->FileExists(u"Beispiel.txt.input"));
}

}  // namespace
