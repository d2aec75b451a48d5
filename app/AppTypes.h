#pragma once
// The calculator's data: a calculation (`Kalkulation`) ties together one revenue
// object, one cost object, its staff (`Personal`) and its expansion investments
// (`Erweiterung`), all held by one object manager and referring to each other by id.
// This module describes the five types field by field (kind, captions, bounds, defaults,
// widths; see FieldDef), defines the three record types with their computed figures,
// and holds the plausibility checks of the edit forms.
//
// Amounts are 64-bit integers in hundredths. "round(x)" in the figures below is
// floor(x + 0.5) in double precision (half up).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/objects/RuduzedoObjects.h"
#include "base/objects/RuduzedoObjects2.h"
#include "std/RudorovObjects.h"

namespace AppTypes {

using RuduzedoObjects::ComplexArr;
using RuduzedoObjects::ComplexPtr;
using RuduzedoObjects::OmPtr;

// half up: floor(x + 0.5)
int64_t Round(double x);

// ---- Staff categories ----

struct Category {
  std::u16string_view code;
  std::u16string_view text;  // option text of the edit form
};
// In the order the edit form offers them.
inline constexpr std::array<Category, 9> categories{{
    {u"ZA", u"Zahnärztin/-arzt (Mit-)Inhaber(in)"},
    {u"AZA", u"Zahnärztin/-arzt angestellt"},
    {u"ZFA", u"Zahnmedizinische/r Fachangestellte/r"},
    {u"ZMF", u"Zahnmedizinische/r Fachassistent/in"},
    {u"ZMP", u"Zahnmedizinische/r Prophylaxeassistent/in"},
    {u"DH", u"Dentalhygieniker/in"},
    {u"ZMV", u"Zahnmedizinische/r Verwaltungs-Assistent/in"},
    {u"Azubi", u"Auszubildende/r"},
    {u"Fam", u"mithelfende(r) Familienangehörige(r)"},
}};
// Owners and helping family members are not employees: their `kosten` is an imputed
// wage, kept out of the staff costs.
inline constexpr std::u16string_view notEmployed = u"ZA,Fam";
// Prophylaxis staff: employees whose billable hours are prophylaxis time, valued at the
// prophylaxis rate and kept apart from the treatment time.
inline constexpr std::u16string_view prophylaxis = u"ZMP,DH";

// Position of a code in `categories`, -1 for an unknown code.
int CategoryIndex(std::u16string_view code);

// ---- Record types ----

// One person working in the practice.
class Personal : public RudorovObjects::ComplexOf<Personal> {
 public:
  RuduzedoObjects2::String64 typ;  // a code of `categories`
  RuduzedoObjects2::String128 name;
  // Employer's gross cost per year; for an owner the entrepreneur's wage.
  RuduzedoObjects2::Currency kosten;
  RuduzedoObjects::Integer tage;  // working days per year
  RuduzedoObjects::Real woStd;    // billable hours per week

  // The members of `PersonalFields()`, in its order.
  void ListMembers(RudorovObjects::Members& m) override;
  // The label of the field's row; "" for any other name. The language is ignored.
  std::u16string Label(std::u16string_view field, std::u16string_view languages) override;
};

// One expansion investment.
class Erweiterung : public RudorovObjects::ComplexOf<Erweiterung> {
 public:
  RuduzedoObjects2::String128 name;
  RuduzedoObjects2::Currency summe;    // investment amount
  RuduzedoObjects::Integer afa;        // depreciation period, years
  RuduzedoObjects2::Currency fkSumme;  // part financed by loans
  RuduzedoObjects::Real fkZins;        // loan interest, percent p.a.

  // As Personal's, from `ErweiterungFields()`.
  void ListMembers(RudorovObjects::Members& m) override;
  std::u16string Label(std::u16string_view field, std::u16string_view languages) override;

  // Yearly depreciation: round(summe / afa), 0 unless summe > 0 and afa > 0.
  int64_t Abschreibung();
  // Yearly loan interest: round(fkSumme * fkZins / 100).
  int64_t FkZinsen();
  // Equity part: summe - fkSumme.
  int64_t Ek();
  // Yearly repayment of the loan in equal parts over the depreciation period:
  // round(fkSumme / afa), 0 unless fkSumme > 0 and afa > 0.
  int64_t Tilgung();
};

// A calculation. Its figures resolve the references through the calculation's manager
// (unresolved ids are skipped; an object of another type traps) and require that the
// calculation belongs to one (20).
class Kalkulation : public RudorovObjects::ComplexOf<Kalkulation> {
 public:
  RuduzedoObjects2::String128 name;
  RuduzedoObjects::Reference umsatz;  // "AppServlet.Umsatz"
  RuduzedoObjects::Reference kosten;  // "AppServlet.Kosten"
  RuduzedoObjects::RefMulti personal;
  RuduzedoObjects::RefMulti erweiterung;
  RuduzedoObjects::Integer stuehle;  // treatment chairs; empty: not given

  // The members of `KalkulationFields()`; the captions stay the generic ones.
  void ListMembers(RudorovObjects::Members& m) override;
  // The optional rows of `KalkulationFields()`.
  const std::vector<bool>* OptionalFields() const override;
  // Removing a calculation removes everything it references: revenue and costs, then
  // the investments, then the staff. Other steps do nothing.
  void Trigger(int step) override;

  // Staff costs: sum of kosten of every person not in `notEmployed`.
  int64_t PersKosten();
  // Imputed wage of helping family members ("Fam").
  int64_t PersKLohn();
  // Entrepreneur's wage of the owners ("ZA").
  int64_t PersULohn();
  // Billable treatment hours per year of everyone but the prophylaxis staff: sum of
  // round(tage * woStd / 5).
  int64_t PersStd();
  // The same of the prophylaxis staff.
  int64_t PersStdProphylaxe();
  // Average working days of the persons with tage > 0 and woStd > 0; 0.0 without any.
  double PersTageD();
  int64_t ErwAbschreibung();
  int64_t ErwFkZinsen();
  int64_t ErwEk();
  int64_t ErwTilgung();
  // Whether any investment is partly financed by loans.
  bool ErwFremdfinanziert();
  // Revenue and costs are referenced and at least one person is.
  bool AuswertungSinnvoll();

  // The resolved staff and investments, in reference order.
  std::vector<std::shared_ptr<Personal>> PersonalAll();
  std::vector<std::shared_ptr<Erweiterung>> ErweiterungAll();

 private:
  OmPtr Manager() const;  // pre: the calculation belongs to a manager (20)
};

inline constexpr std::u16string_view kalkulationQualident = u"AppTypes.Kalkulation";
inline constexpr std::u16string_view umsatzQualident = u"AppServlet.Umsatz";
inline constexpr std::u16string_view kostenQualident = u"AppServlet.Kosten";

// Every calculation of om, in no particular order. Pre: om not empty (20).
ComplexArr KalkulationGetAll(const OmPtr& om);

// ---- Field descriptions ----
// Each calculator type is described once, one row per field, in field order. The rows
// name the stored fields (the records' members, bound by `member`; for revenue and
// costs the inputs of their forms, whose types store them), their captions, and the
// inputs of the edit forms with their captions, bounds, defaults and widths.

// What a field holds: a small closed set. Each kind has one form input (mapped in
// AppServlet's forms), and the input's value type is the stored field's type.
enum class Kind {
  integer,     // Integer
  real,        // Real
  amount,      // Currency, in hundredths
  text,        // String, String64 or String128 (`chars`)
  choice,      // one code of `options`, stored as text like `text`; a selection
  check,       // Boolean; a check box
  date,        // Date
  reference,   // Reference: the id of another object; no input
  references,  // RefMulti: ids of other objects; no input
};

// Bounds of a form input in the field's stored unit (hundredths for amounts); an absent
// bound is no bound. Outside min/max is an error, outside the soft bounds a warning.
// Only the number kinds have bounds.
struct Limits {
  std::optional<double> min = {}, max = {}, softMin = {}, softMax = {};
};

// The texts around an input: before it, after it (its unit), its hint (title) and the
// key of its info text, which the "(Info)" of its group's heading shows; empty texts are
// left out.
struct Caption {
  std::u16string_view before = {}, after = {}, hint = {}, info = {};
};

// Lists one member of a record under the row's path (`Bind` in AppTypes_Fields.cpp).
using MemberFn = void (*)(RudorovObjects::Complex& rec, RudorovObjects::Members& m,
                          std::u16string_view path);

struct FieldDef {
  std::u16string path;  // stored field name, e.g. "woStd", "raum.miete", "sonstige[3].wert"
  Kind kind;
  std::u16string_view label = {};  // caption of the stored field; "" = none
  Caption caption = {};            // of the form input
  Limits limits = {};
  std::u16string deflt = {};  // text form set when the form is cleared; "" = empty
  int width = 0;              // display width in characters; 0 = the input's default
  bool mandatory = false;
  // Added after files were written: a file leaves the field out while it is empty, so
  // that those files keep their bytes (the revenue and cost objects).
  bool optional = false;
  int chars = 0;  // text and choice: capacity of the stored text, 64 or 128; 0 = unbounded
  std::span<const Category> options = {};  // choice: in the order offered
  MemberFn member = nullptr;               // record types: the member that holds the field
};

// The descriptions of the five types.
const std::vector<FieldDef>& PersonalFields();
const std::vector<FieldDef>& ErweiterungFields();
const std::vector<FieldDef>& KalkulationFields();
const std::vector<FieldDef>& UmsatzFields();
const std::vector<FieldDef>& KostenFields();
// The entry of `path` in `defs`, or none.
const FieldDef* FieldDefOf(const std::vector<FieldDef>& defs, std::u16string_view path);
// Whether a field of this kind is edited with a form input.
bool HasInput(Kind kind);
// The paths of the optional rows of `defs`.
std::vector<std::u16string_view> OptionalPaths(const std::vector<FieldDef>& defs);

// Field paths of the revenue and cost data used by the evaluations.
namespace Pfad {
inline constexpr std::u16string_view jahr = u"jahr", min = u"min", fremdlabor = u"fremdlabor",
                                     prophylaxe = u"prophylaxe";
inline constexpr std::u16string_view praxis = u"material.praxis", gesAbrMat = u"material.gesAbrMat";
inline constexpr std::u16string_view miete = u"raum.miete", mNk = u"raum.mNk",
                                     mReinigung = u"raum.mReinigung", eiQm = u"raum.eiQm",
                                     eiQmPreis = u"raum.eiQmPreis", eiNk = u"raum.eiNk",
                                     eiReinigung = u"raum.eiReinigung";
inline constexpr std::u16string_view beitraege = u"betrieb.beitraege",
                                     fahrzeug = u"betrieb.fahrzeug", reisen = u"betrieb.reisen",
                                     allgemein = u"betrieb.allgemein";
inline constexpr std::u16string_view ekWert = u"kapital.ekWert", ekZinsen = u"kapital.ekZinsen",
                                     abschreibung = u"kapital.abschreibung",
                                     wartung = u"kapital.wartung", zinsen = u"kapital.zinsen";
inline constexpr int sonstigeCount = 10;
std::u16string SonstigeName(int i);  // "sonstige[i].name"
std::u16string SonstigeWert(int i);  // "sonstige[i].wert"
// Private payments: only the free cash after the cash flow, no operating costs.
inline constexpr std::u16string_view tilgung = u"privat.tilgung", steuern = u"privat.steuern",
                                     vorsorge = u"privat.vorsorge";
}  // namespace Pfad

// Values read by field path from a revenue or cost object (any complex object). A
// missing object or field, or an empty value, counts 0.
// An amount in hundredths: a Currency's value, any other simple field's text read as
// an amount.
int64_t AmountOf(const ComplexPtr& obj, std::u16string_view path);
// A number: an Integer's or Real's value, an amount in currency units, any other simple
// field's text read as a real.
double NumberOf(const ComplexPtr& obj, std::u16string_view path);
// Sum of the ten further cost items.
int64_t SumSonstige(const ComplexPtr& kosten);

// ---- Plausibility checks of the edit forms ----

// The outcome of a check: res 0 (no finding), 1 (warning) or 2 (error); `field` names
// the input that shows `msg`.
struct Finding {
  int res = 0;
  std::u16string field;
  std::u16string msg;
};

// Billable time is for dentists and prophylaxis staff: a warning for assistants and
// family, an error for administration staff and apprentices; and a warning for
// non-dentists costing more than 40,000.00. Every finding, in this order.
std::vector<Finding> PersonalCheck(std::u16string_view typ, int64_t kosten, double woStd);
// The loan part may not exceed the investment; no loan at all is worth a warning.
Finding ErweiterungCheck(int64_t summe, int64_t fkSumme);
// The lab fees are part of the revenue: more than the revenue is an error.
Finding UmsatzCheck(int64_t jahr, int64_t fremdlabor);
// Rented and owned premises together are worth a warning.
Finding KostenCheck(int64_t miete, int64_t eiQm);

// Registers Personal, Erweiterung and Kalkulation, in this order.
void Init();

}  // namespace AppTypes
