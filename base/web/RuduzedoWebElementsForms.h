#pragma once
// Forms and input elements of the page-element module: the form frame, labels, buttons,
// typed input fields, selection boxes and text areas, and the messages they show.
//
// Every form element takes part in one exchange per request: the servlet writes it,
// the browser submits the form, and the servlet calls `Clear`, then `QuerySet` with the
// decoded query, the same id prefix it writes the element with and the request's
// languages, then `Check`; the element then writes itself again, showing the user's text
// next to the message that `Check` put into its error label. Numbers, dates, times and
// amounts are shown and parsed in the request's language (English or German).
//
// User input never traps: a text that does not parse is a message and a result code.
// Contract violations (an empty id prefix, a missing query tree, bounds that contradict
// each other, a field without error label) trap.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/core/Chars.h"
#include "base/core/RuduzedoDates.h"
#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoLists.h"
#include "base/core/RuduzedoLocale.h"
#include "base/core/RuduzedoSets.h"
#include "base/core/RuduzedoTrees.h"
#include "base/core/RuduzedoTypes.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/objects/RuduzedoObjects.h"
#include "base/web/RuduzedoWebElements.h"
#include "base/web/RuduzedoWebValue.h"
#include "base/web/RuduzedoWebValueAmount.h"
#include "base/web/RuduzedoWebValueDate.h"
#include "base/web/RuduzedoWebValueInteger.h"
#include "base/web/RuduzedoWebValueReal.h"
#include "base/web/RuduzedoWebValueTime.h"

namespace RuduzedoWebElements {

// Field capacities (characters including the terminator).
constexpr std::size_t inputTypeCap = 12;
constexpr std::size_t buttonTypeCap = 16;
constexpr std::size_t enctypeCap = 64;
constexpr std::size_t methodCap = 8;
constexpr std::size_t currencySignCap = 8;
constexpr std::size_t filenameCap = 256;
constexpr std::size_t messageCap = 64;

// Defaults of the fields that have them.
constexpr int inputSizeDefault = 60;
constexpr int numberSizeDefault = 20;
constexpr int realFracDefault = 2;
constexpr int dateMaxlengthDefault = 10;
constexpr int timeMaxlengthDefault = 8;
constexpr int textAreaColsDefault = 60;
constexpr int textAreaRowsDefault = 5;

inline constexpr std::u16string_view numberStyle = u"text-align:right";

// ---- Messages ----

// The texts of one language; each holds at most 63 characters.
struct Messages : RuduzedoTypes::Any {
  using Text = Ruduzedo::Chars<messageCap>;
  Text mandatory, usual, format, invalid;
  struct {
    Text prefix, int_, real, date, time, currency;
  } type;
  // What to type instead of a text that is no number of the kind: "^0" (and "^1") are
  // examples.
  struct {
    Text int_, real, amount;
  } wanted;
  // A number below the minimum, above the maximum: "^0" is the bound.
  Text atLeast, atMost;
  struct {
    Text mMultiple, mSingle, mSingleFirst;
  } select;
  Text textarea;  // "^0" is the number of characters too many
  // A number the field's kind cannot hold, and characters that a text may not contain.
  Text range, control;
};

// The message records by language, "en" (the default) and "de"; filled by Init.
extern RuduzedoLocale::Rsrc messages;
// The record that best fits the languages (Accept-Language syntax). Before Init the
// English texts.
const Messages& MessagesGet(std::u16string_view languages);
// Registers the English and the German messages.
void Init();

// ---- Labels and the form frame ----

// A caption. Without content (void string, and a child that is absent or skipped) only
// prefix and suffix are written.
class Label : public Element {
 public:
  Class class_;
  RuduzedoTypes::DynStr id, style, title;
  char16_t accesskey = u'\0';  // 0X: none
  RuduzedoTypes::DynStr for_;
  ElementPtr prefix;             // "-p"
  RuduzedoTypes::DynStr string;  // markup, written unescaped
  ElementPtr child;              // "-c"
  ElementPtr suffix;             // "-s"

  void Write(Param& p, std::u16string_view idPrefix) override;
};
using LabelPtr = std::shared_ptr<Label>;
LabelPtr LabelNew();

// Opens a form and the div that holds its fields; with a session, also the hidden
// field "session". Invalid attributes are logged as errors and repaired.
class FormBegin : public Element {
 public:
  Class class_;
  RuduzedoTypes::DynStr id, style, action;
  Ruduzedo::Chars<enctypeCap> enctype;
  Ruduzedo::Chars<methodCap> method;

  void Write(Param& p, std::u16string_view idPrefix) override;
};
using FormBeginPtr = std::shared_ptr<FormBegin>;
FormBeginPtr FormBeginNew();

class FormEnd : public Element {
 public:
  void Write(Param& p, std::u16string_view idPrefix) override;
};
using FormEndPtr = std::shared_ptr<FormEnd>;
FormEndPtr FormEndNew();

// ---- Buttons and inputs ----

// A button element; its content is markup.
class Button : public ElemForm {
 public:
  Class class_;
  RuduzedoTypes::DynStr id, style, title;
  Ruduzedo::Chars<buttonTypeCap> type;
  RuduzedoTypes::DynStr value;
  ElementPtr prefix;
  RuduzedoTypes::DynStr string;
  ElementPtr child;
  ElementPtr suffix;

  // Type submit; a Br of class button as suffix when there is none.
  void SetDefault() override;
  // Pre: idPrefix not empty (20).
  void Write(Param& p, std::u16string_view idPrefix) override;
  void Clear() override;
  // The field's text without surrounding blanks, when present.
  void QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                std::u16string_view languages) override;
};
using ButtonPtr = std::shared_ptr<Button>;
ButtonPtr ButtonNew();

// An input element; the base of the typed fields. `value` is the text shown in the field
// and read back from the form.
class Input : public ElemForm {
 public:
  bool mandatory = false;
  Class class_;
  RuduzedoTypes::DynStr id, style, title;
  Ruduzedo::Chars<inputTypeCap> type;  // empty: text
  RuduzedoTypes::DynStr value;
  int maxlength = 0, size = 0, tabindex = 0;  // written when positive
  bool disabled = false, readonly = false;
  bool roSpan = false;  // a read-only field is shown as text in a span
  LabelPtr label;       // the caption before the field ("-l")
  LabelPtr error;       // the message after it ("-e")

  // SetDefaultBase with no class words; size 60 when not positive.
  void SetDefault() override;
  void Write(Param& p, std::u16string_view idPrefix) override;
  // The mandatory rule. Pre: an error label (20).
  int Check(std::u16string_view languages) override;
  void Clear() override;
  // Removes the message and the classes warn and error. Pre: an error label (20).
  void ClearError() override;
  // The field's text, unchanged, when present. Pre: query (20), idPrefix not empty (21).
  void QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                std::u16string_view languages) override;

  // Empties the text.
  void ClearBase();
  // Flags FALSE, `classes` added to the class, text empty; creates the label (class
  // "input " + classes) and the error label (class "inpute " + classes, with a Br of
  // class "input " + classes as suffix) when missing.
  void SetDefaultBase(std::u16string_view classes);
  // Label, the field (or a span for a read-only field with roSpan), error label.
  // Pre: idPrefix not empty (20).
  void WriteBase(Param& p, std::u16string_view idPrefix);

 protected:
  // Not skipped, disabled or read-only: the user can change the field.
  bool Editable() const;
  // TRUE when the error label shows the outcome error or warn of the last check, so
  // the field keeps the user's text.
  bool MessageShown() const;
  // Puts `msg` and the class word of `code` (error or warn) on the error label; `code`.
  int Message(int code, std::u16string_view msg);
  // The mandatory rule: cError with the message when the field is mandatory, editable
  // and void; else cOk.
  int CheckMandatory(std::u16string_view languages);
  // The submitted text of the field, nil when the field is absent.
  static RuduzedoWebHttp::QueryNodePtr Field(const RuduzedoTrees::TreePtr& query,
                                             std::u16string_view idPrefix);
  // WriteBase with `tooltip` as title while the title is void.
  void WriteTooltip(Param& p, std::u16string_view idPrefix, std::u16string_view tooltip);
  // WriteBase with `standIn` in `field` while the field is void; the field is void again
  // afterwards.
  void WriteStandIn(Param& p, std::u16string_view idPrefix, RuduzedoTypes::DynStr& field,
                    std::u16string_view standIn);
  // Extra attributes of the input element, written after readonly.
  virtual void WriteAttrsExt(RuduzedoTexts::Formatter&) {}
};
using InputPtr = std::shared_ptr<Input>;
InputPtr InputNew();

// A check box: `val` TRUE when it is checked. An unchecked box sends nothing, so `Clear`
// must precede `QuerySet`.
class Boolean : public Input {
 public:
  bool val = false;

  void SetDefault() override;
  void Write(Param& p, std::u16string_view idPrefix) override;
  int Check(std::u16string_view languages) override;  // cOk
  void Clear() override;
  void QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                std::u16string_view languages) override;
};
using BooleanPtr = std::shared_ptr<Boolean>;
BooleanPtr BooleanNew();

// The one typed field: a value of the kind `K` between hard and soft bounds, read,
// checked and shown through the kind's converter in the request's languages. `Self`
// is the concrete field; it holds `val`, the bounds `min`, `max`, `softMin`, `softMax`
// (a bound the kind cannot represent as absent is an optional), `null` where "no
// value" is not itself a value of the kind, and gives `Converter()` with its display
// options. The field keeps the user's text while its error label shows a message.
template <class Self, RuduzedoWebValue::Kind K>
class Ranged : public Input {
 public:
  using Value = typename K::Value;

  // Text from the value (empty without one) unless a message shows the user's text;
  // the kind's tooltip while the title is void.
  void Write(Param& p, std::u16string_view idPrefix) override;
  // The mandatory rule, then the kind's format rule, then the bounds.
  // Pre: min <= max (20) and softMin <= softMax (21) where both are set; an error label.
  int Check(std::u16string_view languages) override;
  // Empty text, no value.
  void Clear() override;
  // The stripped text; the value when the text is one, else none.
  void QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                std::u16string_view languages) override;

 private:
  Self& Me() { return static_cast<Self&>(*this); }
  const Self& Me() const { return static_cast<const Self&>(*this); }
  // Stores a value, or none.
  void Take(const std::optional<Value>& v);
  // FALSE when the field has no value to show.
  bool Shown() const;
};

// A 32-bit integer. `null`: the text held no number.
class Integer : public Ranged<Integer, RuduzedoWebValue::Integer> {
 public:
  int32_t val = 0;
  bool null = true;
  int32_t min = 0, max = 0, softMin = 0, softMax = 0;
  bool percent = false;  // the number may be typed with "%"
  // An optional field left empty counts as 0, so a minimum above 0 still applies.
  static constexpr bool emptyIsZero = true;

  void SetDefault() override;
  // Examples in refusals come from the usual values: within the hard and soft bounds.
  RuduzedoWebValue::Integer Converter() const {
    return {percent, std::max(min, softMin), std::min(max, softMax)};
  }
};
using IntegerPtr = std::shared_ptr<Integer>;
IntegerPtr IntegerNew();

// A real number shown with `frac` decimals.
class Real : public Ranged<Real, RuduzedoWebValue::Real> {
 public:
  double val = 0;
  bool null = true;
  int frac = realFracDefault;
  double min = 0, max = 0, softMin = 0, softMax = 0;
  bool percent = false;  // the number may be typed with "%"

  void SetDefault() override;
  RuduzedoWebValue::Real Converter() const {
    return {frac, percent, std::max(min, softMin), std::min(max, softMax)};
  }
};
using RealPtr = std::shared_ptr<Real>;
RealPtr RealNew();

// A date in the request's date format. A cleared date is invalid: no value, or no bound.
class Date : public Ranged<Date, RuduzedoWebValue::Date> {
 public:
  RuduzedoDates::Date val, min, max, softMin, softMax;

  void SetDefault() override;
  RuduzedoWebValue::Date Converter() const { return {}; }
};
using DatePtr = std::shared_ptr<Date>;
DatePtr DateNew();

// A time of day, HH:MM[:SS]. A cleared time is midnight, so "no value" is `null` and
// "no bound" an empty optional.
class Time : public Ranged<Time, RuduzedoWebValue::Time> {
 public:
  RuduzedoDates::Time val;
  bool null = true;
  bool precise = false;  // seconds shown
  std::optional<RuduzedoDates::Time> min, max, softMin, softMax;

  void SetDefault() override;
  RuduzedoWebValue::Time Converter() const { return {precise}; }
};
using TimePtr = std::shared_ptr<Time>;
TimePtr TimeNew();

// An amount in hundredths, typed with up to 2 decimals in the request's number format.
class Currency : public Ranged<Currency, RuduzedoWebValue::Amount> {
 public:
  int64_t val = 0;
  bool null = true;
  bool precise = false;  // always two decimals
  Ruduzedo::Chars<currencySignCap> sign;
  int64_t min = 0, max = 0, softMin = 0, softMax = 0;

  // Also gives the error label a span of class inpute as prefix, which shows `sign`.
  void SetDefault() override;
  void Write(Param& p, std::u16string_view idPrefix) override;
  RuduzedoWebValue::Amount Converter() const {
    return {precise, std::max(min, softMin), std::min(max, softMax)};
  }
};
using CurrencyPtr = std::shared_ptr<Currency>;
CurrencyPtr CurrencyNew();

// Defined once, in the typed inputs' source.
extern template class Ranged<Integer, RuduzedoWebValue::Integer>;
extern template class Ranged<Real, RuduzedoWebValue::Real>;
extern template class Ranged<Date, RuduzedoWebValue::Date>;
extern template class Ranged<Time, RuduzedoWebValue::Time>;
extern template class Ranged<Currency, RuduzedoWebValue::Amount>;

// A file upload field (the form needs enctype multipart/form-data).
class File : public Input {
 public:
  RuduzedoTypes::DynStr accept;
  Ruduzedo::Chars<filenameCap> filename;
  RuduzedoWebHttp::MediaType contentType;
  RuduzedoFiles::FilePtr file;  // the uploaded content; nil: none

  void SetDefault() override;
  // Mandatory and no file: the mandatory message.
  int Check(std::u16string_view languages) override;
  void Clear() override;
  void QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                std::u16string_view languages) override;

 protected:
  void WriteAttrsExt(RuduzedoTexts::Formatter& f) override;
};
using FilePtr = std::shared_ptr<File>;
FilePtr FileNew();

// A submit button; `value` is its caption (the id prefix while it is void).
class SubmitButton : public Input {
 public:
  bool pressed = false;

  void SetDefault() override;  // no label
  void Write(Param& p, std::u16string_view idPrefix) override;
  int Check(std::u16string_view languages) override;  // cOk
  // Resets `pressed` only: the caption is not user input.
  void Clear() override;
  void QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                std::u16string_view languages) override;
};
using SubmitButtonPtr = std::shared_ptr<SubmitButton>;
SubmitButtonPtr SubmitButtonNew();

// ---- Selections ----

// One entry of a selection: the text shown and the value submitted.
class SelectNode : public RuduzedoLists::NodeOf<SelectNode> {
 public:
  bool selected = false;
  RuduzedoTypes::StrPtr string, value;
};
using SelectNodePtr = std::shared_ptr<SelectNode>;

// The base of the selection elements. Entries are addressed by their 0-based index;
// indexes outside the list select nothing.
class SelectBase : public ElemForm {
 public:
  RuduzedoLists::ListPtr list;        // of SelectNode in display order; nil: none
  RuduzedoTypes::StrArr queryValues;  // the values last submitted
  bool mandatory = false, multiple = false, readonly = false;
  Class class_;
  RuduzedoTypes::DynStr id, style, title;
  LabelPtr label, error;

  // Checked by `CheckBase`, cleared by `ClearBase`.
  int Check(std::u16string_view languages) override;
  void Clear() override;
  // Pre: an error label (20).
  void ClearError() override;
  // Stores the submitted values and selects the entries they name (by value, else by
  // text); selections are only added. Pre: query (20), idPrefix not empty (21).
  void QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                std::u16string_view languages) override;

  // Appends an entry, not selected.
  void Add(std::u16string_view string, std::u16string_view value);
  // Pre: 0 <= index < entries (20).
  void Change(int index, std::u16string_view string, std::u16string_view value);
  // The mandatory rules. Pre: an error label (20).
  int CheckBase(std::u16string_view languages);
  // Deselects every entry and forgets the submitted values.
  void ClearBase();
  void Excl(int from, int to);
  void ExclString(std::u16string_view s);
  void ExclValue(std::u16string_view s);
  int FirstSelected() const;  // -1 when none
  // Pre: 0 <= index < entries (20).
  std::u16string GetString(int index) const;
  std::u16string GetValue(int index) const;
  bool In(int index) const;  // FALSE outside the list
  void Incl(int from, int to);
  void InclString(std::u16string_view s);
  void InclValue(std::u16string_view s);
  void ListClear();
  // One entry per object whose field `fieldName` is a simple field with a non-empty
  // text: that text, and the object's index in `objects` as value.
  // Pre: fieldName not empty (21).
  void ListFill(const RuduzedoObjects::ComplexArr& objects, std::u16string_view fieldName);
  RuduzedoSets::BigSetPtr SelectionGetBigSet() const;
  // The selected entries' values (their texts where the value is empty), joined.
  std::u16string SelectionGetCsv(char16_t delimiter) const;
  // Selects, for each item, the entry with that value, else with that text.
  void SelectionSetCsv(std::u16string_view text, char16_t delimiter);

  // The number of entries.
  int Len() const;

 protected:
  SelectNodePtr Entry(int index) const;  // nil outside the list
  int Message(std::u16string_view msg);  // cError with `msg` on the error label
  // The label's `for` pointed at `target` (void for none) and its flag words adjusted.
  void LabelPrepare(std::u16string_view target, bool disabled);
};
using SelectBasePtr = std::shared_ptr<SelectBase>;

// A select box; read-only, it lists the selected entries' texts instead.
class Select : public SelectBase {
 public:
  int size = 0;  // 0: the number of entries for multiple, else 1
  bool disabled = false;
  char16_t accesskey = u'\0';
  int tabindex = 0;
  RuduzedoTypes::DynStr onChange;

  void SetDefault() override;
  // Nothing without entries.
  void Write(Param& p, std::u16string_view idPrefix) override;
  // `CheckBase`; a disabled box, which the browser does not submit, passes.
  int Check(std::u16string_view languages) override;
};
using SelectPtr = std::shared_ptr<Select>;
SelectPtr SelectNew();

// A text area; `string` is its text.
class TextArea : public ElemForm {
 public:
  bool mandatory = false;
  int maxlength = 0;  // 0: unlimited
  Class class_;
  RuduzedoTypes::DynStr id, style, title;
  int cols = 0, rows = 0, tabindex = 0;
  bool disabled = false, readonly = false;
  RuduzedoTypes::DynStr string;
  LabelPtr label, error;

  void SetDefault() override;
  // Pre: idPrefix not empty (20).
  void Write(Param& p, std::u16string_view idPrefix) override;
  // Mandatory and void, or longer than maxlength. Pre: an error label (20).
  int Check(std::u16string_view languages) override;
  void Clear() override;
  void ClearError() override;
  // The text without trailing blanks and line breaks. Pre: query (20), idPrefix (21).
  void QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                std::u16string_view languages) override;
};
using TextAreaPtr = std::shared_ptr<TextArea>;
TextAreaPtr TextAreaNew();

// ---- Helpers shared with the other element files ----

// Adds or removes the words mandatory, disabled and readonly to match the flags.
void ClassFlagsSet(Class& c, bool mandatory, bool disabled, bool readonly);

}  // namespace RuduzedoWebElements

namespace RuduzedoWebElements2 {

using RuduzedoWebElements::ElementPtr;
using RuduzedoWebElements::Param;

// A selection shown as a list of radio buttons, or check boxes when `multiple`, with ids
// id prefix + "-" + index, all under the one name id prefix. Read-only, it lists the
// entries' texts. Without entries it writes nothing at all.
class SelectList : public RuduzedoWebElements::SelectBase {
 public:
  bool ol = false;
  bool labelOutside = false;  // label and error label before the list, not in its first item

  void SetDefault() override;
  void Write(Param& p, std::u16string_view idPrefix) override;
};
using SelectListPtr = std::shared_ptr<SelectList>;
SelectListPtr SelectListNew();

// The same arranged as a table of `cols` entries per row.
class SelectTable : public RuduzedoWebElements::SelectBase {
 public:
  int cols = 0;  // taken as at least 1
  bool errorBeforeData = false;
  ElementPtr suffix;  // "-s"

  void SetDefault() override;
  void Write(Param& p, std::u16string_view idPrefix) override;
};
using SelectTablePtr = std::shared_ptr<SelectTable>;
SelectTablePtr SelectTableNew();

}  // namespace RuduzedoWebElements2
