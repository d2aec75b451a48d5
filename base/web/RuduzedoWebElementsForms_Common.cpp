/*
 * Holds the form validation messages in English and German, plus the small helpers that the form
 * sources share. Init registers one Messages object per language under "en" and "de" in the shared
 * `messages` resource. MessagesGet picks a set by a language list; whenever that lookup yields
 * nothing, it returns an English set built once on first need. The texts keep their ^0 and ^1
 * marks, and nothing here fills them. The helpers join strings, build labels, reset an error label
 * and fetch a query field behind preconditions.
 */
#include "base/web/RuduzedoWebElementsForms_Common.h"

#include "base/core/Trap.h"

namespace RuduzedoWebElements {

// Init fills it with the two languages, and MessagesGet looks the requested languages up in it.
RuduzedoLocale::Rsrc messages;

namespace {

// ---- Message texts ----

struct MessageRow {
  // The rows below are initialised by position, so the order of these fields decides which text
  // lands in which field. Reorder the fields and both rows together or not at all.
  std::u16string_view mandatory, usual, format, invalid;
  std::u16string_view typePrefix, typeInt, typeReal, typeDate, typeTime, typeCurrency;
  std::u16string_view wantedInt, wantedReal, wantedAmount, atLeast, atMost;
  std::u16string_view mMultiple, mSingle, mSingleFirst, textarea;
  std::u16string_view range, control;
};

// Besides being registered under "en", this row is the source of the fallback set that MessagesGet
// returns when the lookup finds nothing.
constexpr MessageRow english = {u"Mandatory",
                                u"usually",
                                u"Format",
                                u"invalid",
                                u"Type",
                                u"integer number",
                                u"real number",
                                u"date",
                                u"time",
                                u"currency",
                                u"Please enter a whole number, e.g. ^0",
                                u"Please enter a number, e.g. ^0",
                                u"Please enter an amount, e.g. ^0 or ^1",
                                u"Too small: please enter at least ^0",
                                u"Too large: please enter at most ^0",
                                u"please select at least one entry",
                                u"please select an entry",
                                u"selection of first entry not allowed",
                                u"^0 exceeding character(s)",
                                u"number out of range",
                                u"control characters not allowed"};

constexpr MessageRow german = {u"Pflichtfeld",
                               u"\u00fcblicherweise",
                               u"Format",
                               u"ung\u00fcltig",
                               u"Typ",
                               u"ganze Zahl",
                               u"reelle Zahl",
                               u"Datum",
                               u"Uhrzeit",
                               u"W\u00e4hrung",
                               u"Bitte eine ganze Zahl eingeben, z. B. ^0",
                               u"Bitte eine Zahl eingeben, z. B. ^0",
                               u"Bitte einen Betrag eingeben, z. B. ^0 oder ^1",
                               u"Zu klein: bitte mindestens ^0 eingeben",
                               u"Zu gro\u00df: bitte h\u00f6chstens ^0 eingeben",
                               u"bitte w\u00e4hlen Sie mindestens einen Eintrag aus",
                               u"bitte w\u00e4hlen Sie einen Eintrag aus",
                               u"Auswahl des ersten Eintrags nicht erlaubt",
                               u"^0 Buchstabe(n) zuviel",
                               u"Zahl au\u00dferhalb des zul\u00e4ssigen Bereichs",
                               u"Steuerzeichen nicht erlaubt"};

// Copies one row into a new Messages object field by field. The type texts and wanted texts go
// into their sub-groups and the three selection texts into select. Each call makes a fresh object.
std::shared_ptr<Messages> MessagesOf(const MessageRow& r) {
  auto m = std::make_shared<Messages>();
  m->mandatory = r.mandatory;
  m->usual = r.usual;
  m->format = r.format;
  m->invalid = r.invalid;
  m->type.prefix = r.typePrefix;
  m->type.int_ = r.typeInt;
  m->type.real = r.typeReal;
  m->type.date = r.typeDate;
  m->type.time = r.typeTime;
  m->type.currency = r.typeCurrency;
  m->wanted.int_ = r.wantedInt;
  m->wanted.real = r.wantedReal;
  m->wanted.amount = r.wantedAmount;
  m->atLeast = r.atLeast;
  m->atMost = r.atMost;
  m->select.mMultiple = r.mMultiple;
  m->select.mSingle = r.mSingle;
  m->select.mSingleFirst = r.mSingleFirst;
  m->textarea = r.textarea;
  m->range = r.range;
  m->control = r.control;
  return m;
}

}  // namespace

const Messages& MessagesGet(std::u16string_view languages) {
  // Guard turns the looked-up resource into a Messages pointer. When that yields nothing, control
  // falls through to the fallback.
  if (auto m = Ruduzedo::Guard<Messages>(messages.Any(languages))) return *m;
  // Built once, on the first failed lookup, and kept for the life of the program, so the returned
  // reference stays valid.
  static const std::shared_ptr<Messages> fallback = MessagesOf(english);
  return *fallback;
}

void Init() {
  // Registers each language under the key that the lookup in MessagesGet searches, each with its
  // own object.
  messages.AnySet(u"en", MessagesOf(english));
  messages.AnySet(u"de", MessagesOf(german));
}

namespace forms {

std::u16string Concat(std::initializer_list<std::u16string_view> parts) {
  std::u16string s;
  // Appends the parts in order, and an empty list gives an empty string. Example: {u"input ",
  // u"file"} gives "input file".
  for (std::u16string_view p : parts) s.append(p);
  return s;
}

LabelPtr LabelWithClass(std::u16string_view classes) {
  auto l = LabelNew();
  l->class_.Set(classes);
  return l;
}

LabelPtr ErrorLabel(std::u16string_view classes, std::u16string_view brClasses) {
  auto l = LabelWithClass(classes);
  auto br = BrNew();
  br->class_.Set(brClasses);
  // The Br is written after the label, so the message ends its line. The Br's own class words come
  // from brClasses.
  l->suffix = br;
  return l;
}

void ClearErrorLabel(const LabelPtr& error) {
  Pre(error != nullptr, 20);
  error->string.Set(u"");
  // Removing outcomeWords drops both "warn" and "error", whichever the last check added, while the
  // label's other class words stay.
  error->class_.Remove(outcomeWords);
}

RuduzedoWebHttp::QueryNodePtr QueryField(const RuduzedoTrees::TreePtr& query,
                                         std::u16string_view idPrefix) {
  Pre(query != nullptr, 20);
  Pre(!idPrefix.empty(), 21);
  return RuduzedoWebHttp::QueryNodeGet(query, idPrefix);
}

}  // namespace forms

}  // namespace RuduzedoWebElements
