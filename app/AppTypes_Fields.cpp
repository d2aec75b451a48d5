// The descriptions of the calculator's five types, one row per field, and what the rows
// build on the stored side: the records' member lists and captions, and field tables.
#include <utility>

#include "app/AppTypes.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/objects/RuduzedoObjects2.h"

namespace AppTypes {

namespace O = RuduzedoObjects;
namespace O2 = RuduzedoObjects2;
using Ruduzedo::Pre;

namespace {

// A double, because the Limits bounds it feeds are doubles.
constexpr double cents = 100;  // hundredths per currency unit
// E.g. Amount(120'000) = 12,000,000 hundredths.
constexpr double Amount(double units) { return units * cents; }

// Capacities of the record texts.
constexpr int codeChars = 64, nameChars = 128;

// Only declared: it is used inside decltype to get the class from a member pointer and is never
// called, so it needs no definition.
template <class R, class T>
R RecordOf(T R::*);

// Lists the member `M` of the record under `path`.
template <auto M>
void Bind(RudorovObjects::Complex& rec, RudorovObjects::Members& m, std::u16string_view path) {
  using R = decltype(RecordOf(M));
  // The cast holds because each Bind appears only in the rows of its own record type, and only
  // that type's ListMembers passes those rows.
  m(path, static_cast<R&>(rec).*M);
}

void ListRows(RudorovObjects::Complex& rec, RudorovObjects::Members& m,
              const std::vector<FieldDef>& defs) {
  for (const FieldDef& d : defs) {
    // Traps with 100 on a row without a member; the revenue and cost rows have none, so only
    // record-type rows may come here.
    Ruduzedo::Inv(d.member != nullptr, 100);
    d.member(rec, m, d.path);
  }
}

std::u16string LabelOf(const std::vector<FieldDef>& defs, std::u16string_view field) {
  // An empty field name traps with 20; an unknown name or a row without a label gives "".
  Pre(!field.empty(), 20);
  const FieldDef* d = FieldDefOf(defs, field);
  return d ? std::u16string(d->label) : std::u16string();
}

// An amount of the cost form: no negative costs, no other bound.
FieldDef Cost(std::u16string path, Caption caption = {}) {
  // The path is moved into the row; the lower bound 0 is the only limit.
  return {.path = std::move(path), .kind = Kind::amount, .caption = caption, .limits = {.min = 0}};
}

// Row order is field order: material, rented premises, owned premises, operating costs, capital,
// then the free items, then the private payments.
std::vector<FieldDef> MakeKostenFields() {
  std::vector<FieldDef> f = {
      Cost(std::u16string(Pfad::praxis),
           {u"Praxisbedarf p.a.", u"",
            u"Datev-Konten 40xx; (ohne Laborbedarf, siehe Erläuterungen)", u"praxisbedarf"}),
      {.path = std::u16string(Pfad::gesAbrMat),
       .kind = Kind::integer,
       .caption = {u"Anteil gesondert berechenbare Materialien", u"%", u"am Praxisbedarf",
                   u"gesondert"},
       .limits = {.min = 0, .max = 100},
       .deflt = u"20"},
      Cost(std::u16string(Pfad::miete), {u"Miete p.a.", u"", u"Datev-Konto 4210", u"angemietet"}),
      Cost(std::u16string(Pfad::mNk),
           {u"Nebenkosten p.a.", u"", u"Heizung (4230), Strom, Gas, Wasser (4240)"}),
      Cost(std::u16string(Pfad::mReinigung), {u"Reinigungskosten p.a.", u"", u"Datev-Konto 4250"}),
      {.path = std::u16string(Pfad::eiQm),
       .kind = Kind::integer,
       .caption = {u"Fläche", u"qm", u"nur der betrieblich genutzte Teil der Räumlichkeiten",
                   u"eigenimmobilie"},
       .limits = {.min = 0}},
      Cost(std::u16string(Pfad::eiQmPreis),
           {u"vergleichbare Quadratmeter-Miete", u" / qm (pro Monat)"}),
      Cost(std::u16string(Pfad::eiNk), {u"Nebenkosten p.a."}),
      Cost(std::u16string(Pfad::eiReinigung), {u"Reinigungskosten p.a.", u"", u"Datev-Konto 4250"}),
      Cost(std::u16string(Pfad::beitraege),
           {u"Beiträge, Versicherungen p.a.", u"", u"Datev Konten 44xx", u"beitraege"}),
      Cost(std::u16string(Pfad::fahrzeug),
           {u"Fahrzeugkosten p.a.", u"", u"Datev Konten 45xx", u"fahrzeug"}),
      Cost(std::u16string(Pfad::reisen),
           {u"Reise- + Fortbildungskosten p.a.", u"", u"Datev Konten 46xx", u"reise"}),
      Cost(
          std::u16string(Pfad::allgemein),
          {u"Allgemeine Kosten p.a.", u"", u"Datev Konten 49xx, inkl. Büromaterial", u"allgemein"}),
      Cost(std::u16string(Pfad::ekWert), {u"Eigenkapital", u"", u"", u"eigenkapital"}),
      {.path = std::u16string(Pfad::ekZinsen),
       .kind = Kind::real,
       .caption = {u"Kalkulatorische Zinsen", u"%", u"", u"kalkZinsen"},
       .limits = {.min = 0.0},
       .deflt = u"4.0"},
      Cost(std::u16string(Pfad::abschreibung),
           {u"Abschreibungen p.a.", u"", u"Datev Konten 48xx", u"abschreibung"}),
      Cost(std::u16string(Pfad::wartung),
           {u"Wartung + Instandhaltung p.a.", u"", u"Datev Konten 4810, 4820", u"wartung"}),
      Cost(std::u16string(Pfad::zinsen), {u"Finanzierungskosten p.a.", u"", u"", u"finanzierung"}),
  };
  // Each index adds a name row and then its amount row, 20 rows in all, from sonstige[0].name to
  // sonstige[9].wert.
  for (int i = 0; i < Pfad::sonstigeCount; ++i) {
    // A free name and its amount share one line; the first amount explains them all.
    f.push_back({.path = Pfad::SonstigeName(i),
                 .kind = Kind::text,
                 .caption = {.hint = u"Geben Sie eine beliebige Bezeichnung an"},
                 .width = 40});
    // Only the first amount carries the info key, so the group shows one info text.
    f.push_back(Cost(Pfad::SonstigeWert(i), {.info = i == 0 ? u"sonstige" : u""}));
  }
  // Came after files were written; no operating costs, only the free cash.
  for (FieldDef d : {Cost(std::u16string(Pfad::tilgung), {u"Tilgung bestehender Darlehen p.a."}),
                     Cost(std::u16string(Pfad::steuern),
                          {u"Einkommensteuer, Solidaritätszuschlag, Kirchensteuer p.a.", u"",
                           u"Schätzung, z. B. Vorauszahlungen laut Steuerbescheid"}),
                     Cost(std::u16string(Pfad::vorsorge),
                          {u"Altersvorsorge, Kranken- und Pflegeversicherung p.a."})}) {
    d.optional = true;
    f.push_back(std::move(d));
  }
  return f;
}

}  // namespace

std::u16string Pfad::SonstigeName(int i) {
  // E.g. i = 3 gives "sonstige[3].name".
  return u"sonstige[" + RuduzedoStrings::IntToStr(i) + u"].name";
}

std::u16string Pfad::SonstigeWert(int i) {
  return u"sonstige[" + RuduzedoStrings::IntToStr(i) + u"].wert";
}

// ---- The descriptions ----

const std::vector<FieldDef>& PersonalFields() {
  // Built once on first use (a function-local static, initialised thread-safely), so references
  // and FieldDefOf pointers into it stay valid for the program's life.
  static const std::vector<FieldDef> f = {
      {.path = u"typ",
       .kind = Kind::choice,
       .label = u"Typ",
       .caption = {u"Typ"},
       .mandatory = true,
       .chars = codeChars,
       .options = categories,
       .member = Bind<&Personal::typ>},
      {.path = u"name",
       .kind = Kind::text,
       .label = u"Name",
       .caption = {u"Name"},
       .mandatory = true,
       .chars = nameChars,
       .member = Bind<&Personal::name>},
      {.path = u"kosten",
       .kind = Kind::amount,
       .label = u"AG-Brutto / Unt.lohn p.a. (in €)",
       .caption = {u"AG-Brutto / Unternehmerlohn p.a.", u"",
                   u"auch kalkulat. Lohn für mith. Familienangeh.; Faustformel: AG-Brutto = "
                   u"Jahres-Brutto-Gehalt * 1,21"},
       .limits = {.min = 0, .softMax = Amount(120'000)},
       .member = Bind<&Personal::kosten>},
      {.path = u"tage",
       .kind = Kind::integer,
       .label = u"Arbeitstage pro Jahr",
       .caption = {u"Arbeitstage", u"pro Jahr", u"250 - Urlaubstage - Krankheitstage"},
       .limits = {.min = 0, .max = 365, .softMax = 230},
       .member = Bind<&Personal::tage>},
      {.path = u"woStd",
       .kind = Kind::real,
       .label = u"abrechenbare B.Zeit pro Woche",
       .caption = {u"abrechenbare Behandlungszeiten", u"Stunden pro Woche"},
       .limits = {.min = 0.0, .max = 168.0, .softMax = 40.0},
       .member = Bind<&Personal::woStd>},
  };
  return f;
}

const std::vector<FieldDef>& ErweiterungFields() {
  static const std::vector<FieldDef> f = {
      {.path = u"name",
       .kind = Kind::text,
       .label = u"Bezeichnung",
       .caption = {u"Bezeichnung"},
       .mandatory = true,
       .chars = nameChars,
       .member = Bind<&Erweiterung::name>},
      {.path = u"summe",
       .kind = Kind::amount,
       .label = u"Investitionssumme",
       .caption = {u"Investitionssumme"},
       .limits = {.min = Amount(1), .softMax = Amount(100'000)},
       .member = Bind<&Erweiterung::summe>},
      {.path = u"afa",
       .kind = Kind::integer,
       .label = u"Abschreibungsdauer",
       .caption = {u"Abschreibungsdauer", u"Jahre", u"siehe AFA-Tabelle unten"},
       .limits = {.min = 1, .max = 20},
       .member = Bind<&Erweiterung::afa>},
      {.path = u"fkSumme",
       .kind = Kind::amount,
       .label = u"Fremdfinanzierter Betrag",
       .caption = {u"Fremdfinanzierter Betrag"},
       .limits = {.min = 0},
       .member = Bind<&Erweiterung::fkSumme>},
      {.path = u"fkZins",
       .kind = Kind::real,
       .label = u"Zinssatz für Fremdkapital",
       .caption = {u"Zinssatz für Fremdkapital", u"%"},
       // An interest-free loan is a loan too.
       .limits = {.min = 0.0, .max = 20.0},
       .member = Bind<&Erweiterung::fkZins>},
  };
  return f;
}

const std::vector<FieldDef>& KalkulationFields() {
  static const std::vector<FieldDef> f = {
      {.path = u"name",
       .kind = Kind::text,
       .caption = {u"Name der Kalkulation"},
       .width = 60,
       .mandatory = true,
       .chars = nameChars,
       .member = Bind<&Kalkulation::name>},
      {.path = u"umsatz", .kind = Kind::reference, .member = Bind<&Kalkulation::umsatz>},
      {.path = u"kosten", .kind = Kind::reference, .member = Bind<&Kalkulation::kosten>},
      {.path = u"personal", .kind = Kind::references, .member = Bind<&Kalkulation::personal>},
      {.path = u"erweiterung", .kind = Kind::references, .member = Bind<&Kalkulation::erweiterung>},
      {.path = u"stuehle",
       .kind = Kind::integer,
       .caption = {u"Behandlungsstühle", u"", u"Anzahl der Behandlungsstühle (freiwillig)"},
       .limits = {.min = 0, .max = 50},
       .width = 4,
       .optional = true,
       .member = Bind<&Kalkulation::stuehle>},
  };
  return f;
}

const std::vector<FieldDef>& UmsatzFields() {
  // No row has a member: the revenue type stores these fields itself, and the rows only describe
  // its form.
  static const std::vector<FieldDef> f = {
      {.path = std::u16string(Pfad::jahr),
       .kind = Kind::amount,
       .caption = {u"Summe Betriebseinnahmen", u"", u"Vorjahreswert"},
       .limits = {.min = 0, .softMin = Amount(100'000), .softMax = Amount(2'000'000)}},
      {.path = std::u16string(Pfad::fremdlabor),
       .kind = Kind::amount,
       .caption = {u"davon Fremdlaborkosten p.a.", u"",
                   u"an Patienten weiterberechnete Rechnungen externer Labore"},
       .limits = {.min = 0},
       .optional = true},
      {.path = std::u16string(Pfad::min),
       .kind = Kind::amount,
       .caption = {u"Ziel-Umsatz", u" pro Behandlungsminute", u"Vorgabe: Norvo-Wert"},
       .limits = {.min = 0, .softMin = Amount(1), .softMax = Amount(10)},
       .deflt = u"3.38"},
      {.path = std::u16string(Pfad::prophylaxe),
       .kind = Kind::amount,
       .caption = {u"Ziel-Umsatz Prophylaxe", u" pro Minute",
                   u"Honorar je Prophylaxe-Minute, z. B. aus der PZR"},
       .limits = {.min = 0, .softMax = Amount(5)},
       .optional = true},
  };
  return f;
}

const std::vector<FieldDef>& KostenFields() {
  // Built once, through MakeKostenFields.
  static const std::vector<FieldDef> f = MakeKostenFields();
  return f;
}

const FieldDef* FieldDefOf(const std::vector<FieldDef>& defs, std::u16string_view path) {
  for (const FieldDef& s : defs) {
    // The first match wins; the pointer refers into the caller's table.
    if (s.path == path) return &s;
  }
  return nullptr;
}

// ---- What the rows build ----

bool HasInput(Kind kind) { return kind != Kind::reference && kind != Kind::references; }

std::vector<std::u16string_view> OptionalPaths(const std::vector<FieldDef>& defs) {
  std::vector<std::u16string_view> paths;
  for (const FieldDef& d : defs) {
    // The views point into the paths of `defs` and stay valid only as long as `defs` lives, which
    // for the static tables is the program's life.
    if (d.optional) paths.push_back(d.path);
  }
  return paths;
}

// Members are listed in row order, so the stored field order follows PersonalFields.
void Personal::ListMembers(RudorovObjects::Members& m) { ListRows(*this, m, PersonalFields()); }

// The language argument is unused; labels exist only in German.
std::u16string Personal::Label(std::u16string_view field, std::u16string_view) {
  return LabelOf(PersonalFields(), field);
}

void Erweiterung::ListMembers(RudorovObjects::Members& m) {
  ListRows(*this, m, ErweiterungFields());
}

std::u16string Erweiterung::Label(std::u16string_view field, std::u16string_view) {
  return LabelOf(ErweiterungFields(), field);
}

void Kalkulation::ListMembers(RudorovObjects::Members& m) {
  ListRows(*this, m, KalkulationFields());
}

const std::vector<bool>* Kalkulation::OptionalFields() const {
  // Computed once, one entry per row of KalkulationFields: false for the first five, true for
  // stuehle.
  static const std::vector<bool> optional = [] {
    std::vector<bool> v;
    for (const FieldDef& d : KalkulationFields()) v.push_back(d.optional);
    return v;
  }();
  return &optional;
}

}  // namespace AppTypes
