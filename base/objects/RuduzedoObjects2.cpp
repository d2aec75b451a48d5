/*
 * Implements the extra field types: money amounts kept as whole hundredths, fixed-capacity
 * strings, complex types whose fields are laid out at run time in one raw block, per-language
 * field captions, a case-blind substring filter and a sortable table. A Dyn type is built once by
 * DynConstruct into a shared DynDesc, and every object of that type then places its fields in the
 * block the way the descriptor's slots say. Caption lookup runs LabelLookup → LabelGetAll →
 * LabelFilter/Languages/OwnLabel, falling back from the given manager to the global labelOm and
 * then to the object's own manager. Init registers the fixed prototypes once.
 */
#include "base/objects/RuduzedoObjects2.h"

#include <algorithm>
#include <new>
#include <numeric>

#include "base/core/RuduzedoLocale.h"
#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoMath.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/RuduzedoStrings2.h"
#include "base/core/Trap.h"

namespace RuduzedoObjects2 {

using Ruduzedo::Inv;
using Ruduzedo::Post;
using Ruduzedo::Pre;
using RuduzedoObjects::FieldEntry;

// Used whenever no manager is passed or the label itself has none yet: by Label::Check for the
// duplicate test and by LabelGetAll before the object's own manager.
OmPtr labelOm;

namespace {

// Number of decimals an amount keeps, so val counts hundredths.
constexpr int32_t currencyScale = 2;
// Caps the LabelLang text before it is split, so a runaway list costs at most this many
// characters.
constexpr std::size_t langListLen = 255;

}  // namespace

// ---- Currency ----

void Currency::Clear() {
  val = 0;
  // Clear leaves val at zero and null set, the pair that StrGet turns into empty text.
  null = true;
}

ObjectPtr Currency::New() const { return std::make_shared<Currency>(); }

void Currency::Set(const ObjectPtr& x) {
  Pre(x != nullptr, 20);
  auto* c = dynamic_cast<const Currency*>(x.get());
  Ruduzedo::TypeGuard(c != nullptr);
  val = c->val;
  null = c->null;
}

int Currency::Compare(const ObjectPtr& x) const {
  // Amounts in text form do not sort by value ("100.00" < "20.00").
  if (auto* c = dynamic_cast<const Currency*>(x.get())) return (val > c->val) - (val < c->val);
  return Simple::Compare(x);
}

std::u16string Currency::StrGet() const {
  // Only an unset amount prints as empty; a set zero still goes through Decimal.
  if (val == 0 && null) return {};
  RuduzedoMath::Decimal d;
  d.IntSet(val, currencyScale);
  return d.StrGet();
}

int Currency::StrLen() const { return static_cast<int>(StrGet().size()); }

void Currency::StrSet(std::u16string_view str) {
  // Stored-form text such as "12.5" takes the fast path (val 1250); anything else is cleared first
  // and stays null if Decimal rejects it, so bad text never traps.
  if (StrSetStored(str)) return;
  Clear();
  if (!RuduzedoMath::Decimal::StrValid(str)) return;
  RuduzedoMath::Decimal d;
  if (!d.StrSetScale(str, currencyScale)) return;
  val = d.val;
  null = false;
}

// ---- Bounded strings ----

template <std::size_t N>
std::u16string StringOf<N>::Qualident() const {
  return u"RuduzedoObjects2.String" + RuduzedoStrings::IntToStr(static_cast<int64_t>(N));
}

template <std::size_t N>
int StringOf<N>::Compare(const ObjectPtr& x) const {
  // Texts of this kind fit the comparison buffer, so they compare as they stand.
  static_assert(N <= RuduzedoObjects::textBufLen);
  const RuduzedoObjects::Object* other = x.get();
  // Only the exact same instantiation qualifies, so a String16 against a String32 goes through
  // Simple::Compare.
  if (other != nullptr && typeid(*other) == typeid(*this)) {
    const int c = val.Str().compare(static_cast<const StringOf&>(*other).val.Str());
    return (c > 0) - (c < 0);
  }
  return Simple::Compare(x);
}

template <std::size_t N>
void StringOf<N>::Set(const ObjectPtr& x) {
  Pre(x != nullptr, 20);
  auto* s = dynamic_cast<const RuduzedoObjects::Simple*>(x.get());
  Ruduzedo::TypeGuard(s != nullptr);
  // Accepts the text of any simple object, not just a StringOf; a text longer than N-1 traps in
  // val.Set.
  val.Set(s->StrGet());
}

// These explicit instantiations supply the code for the extern template declarations in the
// header.
template class StringOf<16>;
template class StringOf<32>;
template class StringOf<64>;
template class StringOf<128>;
template class StringOf<256>;

// ---- Dyn ----

namespace {

// Rounds n up to a multiple of align, e.g. Aligned(13, 8) = 16.
constexpr std::size_t Aligned(std::size_t n, std::size_t align) {
  return (n + align - 1) / align * align;
}

// Builds an inline field by placement; the prototype is not needed, since the type is known
// statically.
template <class T>
void MakeValue(std::byte* at, const RuduzedoObjects::Object&) {
  ::new (at) T();
}
template <class T>
void EndValue(std::byte* at) {
  // launder is needed because the object was placement-constructed into raw bytes; with T =
  // ObjectPtr this also releases a boxed field.
  std::launder(reinterpret_cast<T*>(at))->~T();
}
template <class T>
RuduzedoObjects::Object& ValueAt(std::byte* at) {
  return *std::launder(reinterpret_cast<T*>(at));
}

// A field of a type not listed below: its reference lies in the block.
void MakeBoxed(std::byte* at, const RuduzedoObjects::Object& proto) {
  ::new (at) ObjectPtr(proto.New());
}
// A boxed slot holds an ObjectPtr, so two dereferences reach the field object.
RuduzedoObjects::Object& BoxedAt(std::byte* at) {
  return **std::launder(reinterpret_cast<ObjectPtr*>(at));
}

// Lays out the slot of a field of type T, or of the first of the types listed that is
// the field's exact type, else a boxed one; grows the block by it.
template <class T, class... More>
void LayOut(const RuduzedoObjects::Object& f, DynDesc::Slot& slot, std::size_t& bytes) {
  // Walks the type list one type per recursion step; only the last type's step reaches the boxed
  // fallback below.
  if constexpr (sizeof...(More) > 0) {
    if (typeid(f) != typeid(T)) return LayOut<More...>(f, slot, bytes);
  }
  // Reached only for the last listed type, and taken when no listed type matched, so any other
  // field type gets a reference slot.
  if (typeid(f) != typeid(T)) {
    slot.offset = Aligned(bytes, alignof(ObjectPtr));
    slot.make = &MakeBoxed;
    slot.end = &EndValue<ObjectPtr>;
    slot.at = &BoxedAt;
    bytes = slot.offset + sizeof(ObjectPtr);
    return;
  }
  // The block comes from plain ::operator new, so an inline type may need no stronger alignment
  // than that gives.
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  slot.offset = Aligned(bytes, alignof(T));
  slot.make = &MakeValue<T>;
  slot.end = &EndValue<T>;
  slot.at = &ValueAt<T>;
  bytes = slot.offset + sizeof(T);
}

}  // namespace

Dyn::Dyn(DynDescPtr d) : desc(std::move(d)) {
  Pre(desc != nullptr, 20);
  // Raw storage only; each field is placement-constructed below, and at least one byte is
  // requested even when the layout is empty.
  values_ = static_cast<std::byte*>(::operator new(std::max<std::size_t>(desc->bytes, 1)));
  std::size_t made = 0;
  try {
    for (const DynDesc::Slot& s : desc->slots) {
      // made is counted right after construction, so if Clear throws, the slot just made is still
      // destroyed by the handler.
      s.make(values_ + s.offset, *s.proto);
      ++made;
      s.at(values_ + s.offset).Clear();
    }
  } catch (...) {
    while (made-- > 0) desc->slots[made].end(values_ + desc->slots[made].offset);
    ::operator delete(values_);
    throw;
  }
}

Dyn::~Dyn() {
  // A default-constructed Dyn has no block and nothing to destroy.
  if (values_ == nullptr) return;
  // Ends fields in reverse order of construction.
  for (std::size_t i = desc->slots.size(); i-- > 0;) {
    desc->slots[i].end(values_ + desc->slots[i].offset);
  }
  ::operator delete(values_);
}

ObjectPtr Dyn::New() const {
  Pre(desc != nullptr, 20);
  // The new object shares the same descriptor, so all objects of the type share one layout.
  return std::make_shared<Dyn>(desc);
}

std::u16string Dyn::Qualident() const {
  Pre(desc != nullptr, 20);
  return desc->qualident.Str();
}

RuduzedoObjects::Object& Dyn::FieldAt(std::size_t i) {
  Pre(values_ != nullptr, 20);
  Pre(i < desc->slots.size(), 21);
  const DynDesc::Slot& s = desc->slots[i];
  return s.at(values_ + s.offset);
}

ObjectPtr Dyn::Field(std::u16string_view name) {
  Pre(desc != nullptr, 20);
  Pre(values_ != nullptr, 21);
  Pre(!name.empty(), 22);
  const RuduzedoObjects::FieldLayout& layout = desc->layout;
  // The exact name is tried first; the loop below accepts the first name RuduzedoStrings2::Compare
  // deems equal and logs the mapping.
  if (const int i = layout.Find(name); i >= 0) return FieldRef(static_cast<std::size_t>(i));
  for (std::size_t i = 0; i < layout.Size(); ++i) {
    if (RuduzedoStrings2::Compare(layout.Name(i).Str(), name) != 0) continue;
    RuduzedoLog::Debug(
        u"RuduzedoObjects2.Dyn.Field",
        std::u16string(name) + u" mapped to " + Qualident() + u"." + layout.Name(i).Str());
    return FieldRef(i);
  }
  RuduzedoLog::Debug(u"RuduzedoObjects2.Dyn.Field",
                     Qualident() + u"." + std::u16string(name) + u" not found");
  return nullptr;
}

// Zero for a Dyn without a descriptor.
int Dyn::Version() { return desc ? desc->version : 0; }

std::shared_ptr<Dyn> DynConstruct(const RuduzedoObjects::Fields& fields,
                                  std::u16string_view qualident, int version,
                                  std::span<const std::u16string_view> optional) {
  Pre(fields != nullptr && !fields->empty(), 20);
  Pre(!qualident.empty(), 21);
  Pre(version >= 0, 22);
  auto desc = std::make_shared<DynDesc>();
  desc->qualident.SetCut(qualident);
  desc->version = version;
  for (const FieldEntry& e : *fields) {
    Pre(e.obj != nullptr, 29);  // as registering would
    // A field is optional when its name equals one in optional exactly.
    desc->layout.Add(e.name,
                     std::find(optional.begin(), optional.end(), e.name.Str()) != optional.end());
    DynDesc::Slot& slot = desc->slots.emplace_back();
    // A fresh object of the field's type, which becomes the slot's prototype and fixes its layout
    // below.
    slot.proto = e.obj->New();
    // Each listed type whose typeid matches the prototype exactly is stored inline; subclasses of
    // these and all other types are boxed.
    LayOut<Currency, String16, String32, String64, String128, String256, RuduzedoObjects::String,
           RuduzedoObjects::Integer, RuduzedoObjects::Longint, RuduzedoObjects::Real,
           RuduzedoObjects::Boolean, RuduzedoObjects::Decimal, RuduzedoObjects::Date,
           RuduzedoObjects::Time, RuduzedoObjects::Stamp, RuduzedoObjects::Blob,
           RuduzedoObjects::SetObj, RuduzedoObjects::Reference, RuduzedoObjects::RefMulti>(
        *slot.proto, slot, desc->bytes);
  }
  // Rounds the block size up to the allocation alignment, e.g. 50 bytes become 64 with a 16-byte
  // default.
  desc->bytes = Aligned(desc->bytes, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  // The descriptor turns const from here on, and the returned object is both the registered
  // prototype and an ordinary instance.
  auto proto = std::make_shared<Dyn>(desc);
  RuduzedoObjects::Register(proto);
  return proto;
}

// ---- Label ----

Label::Label()
    : qualidentField(std::make_shared<String128>()),
      language(std::make_shared<String16>()),
      label(std::make_shared<String64>()),
      short_(std::make_shared<String16>()),
      info(std::make_shared<String256>()),
      description(std::make_shared<RuduzedoObjects::String>()) {}

ObjectPtr Label::New() const { return std::make_shared<Label>(); }

RuduzedoObjects::Fields Label::Fields() {
  // Built once on first call; the entries share the member pointers, so access by name reaches the
  // same field objects.
  if (!fields_) {
    fields_ = std::make_shared<const std::vector<FieldEntry>>(
        std::vector<FieldEntry>{{u"qualidentField", qualidentField},
                                {u"language", language},
                                {u"label", label},
                                {u"short", short_},
                                {u"info", info},
                                {u"description", description}});
  }
  return fields_;
}

bool Label::Check(int step, RuduzedoObjects::Flags& flags) {
  flags = 0;
  // Removing a label is never blocked.
  if (step == RuduzedoObjects::stepRemove) return true;
  // Each problem sets bit f, e.g. flagNoCaption sets 4.
  auto flag = [&flags](int f) { flags |= RuduzedoObjects::Flags{1} << f; };
  if (qualidentField->val.Empty()) flag(flagNoField);
  if (language->val.Empty()) flag(flagNoLanguage);
  if (label->val.Empty() && short_->val.Empty()) flag(flagNoCaption);
  // A label being added has no manager yet: then the label store stands in for it.
  OmPtr om = HasOm() ? Om() : labelOm;
  // flags == 0 guarantees non-empty qualidentField and language, which LabelGet requires.
  if (flags == 0 && om) {
    LabelPtr other = LabelGet(om, qualidentField->val, language->val);
    // Finding itself in the store is not a duplicate; another label with the same key is.
    if (other && other->id != id) flag(flagDuplicate);
  }
  return flags == 0;
}

namespace {

RuduzedoObjects::FilterPtr LabelFilter(std::u16string_view qualidentField) {
  auto f = RuduzedoObjects::FiQualidentNew(u"RuduzedoObjects2.Label");
  f->Append(RuduzedoObjects::FiEqualNew(u"qualidentField", qualidentField));
  return f;
}

// A label of the object's own caption for one language.
LabelPtr OwnLabel(const ComplexPtr& obj, std::u16string_view qualidentField,
                  std::u16string_view field, std::u16string_view language) {
  auto l = std::make_shared<Label>();
  l->qualidentField->val.SetCut(qualidentField);
  l->language->val.SetCut(language);
  std::u16string caption = obj->Label(field, language);
  // With no caption from the object and no language, the field name itself becomes the caption:
  // "price" turns into "Price"; field is non-empty by LabelGetAll's precondition.
  if (caption.empty() && language.empty()) {
    caption = field;
    caption[0] = RuduzedoStrings::UpperChar(caption[0]);
  }
  l->label->val.SetCut(caption);
  // short holds the first shortLen characters of the caption.
  l->short_->val.SetCut(std::u16string_view(caption).substr(0, Label::shortLen));
  return l;
}

std::vector<std::u16string> Languages(const ComplexPtr& obj) {
  std::u16string list = obj->LabelLang();
  if (list.size() > langListLen) list.resize(langListLen);
  std::vector<std::u16string> out;
  for (std::u16string lang : RuduzedoStrings::Unstring(list, u',')) {
    RuduzedoStrings::StripSpace(lang);
    // Keeps only languages that fit a String16 (at most 15 characters), dropping empty entries
    // from ", ," lists.
    if (!lang.empty() && lang.size() < String16::capacity) out.push_back(lang);
  }
  return out;
}

}  // namespace

LabelPtr LabelGet(const OmPtr& om, std::u16string_view qualidentField,
                  std::u16string_view language) {
  Pre(om != nullptr, 20);
  Pre(!qualidentField.empty(), 21);
  Pre(!language.empty(), 22);
  auto f = LabelFilter(qualidentField);
  f->Append(RuduzedoObjects::FiEqualNew(u"language", language));
  RuduzedoObjects::ComplexArr found = om->Search(f, nullptr, 0, 0);
  if (found.empty()) return nullptr;
  return std::dynamic_pointer_cast<Label>(found.front());
}

std::vector<LabelPtr> LabelGetAll(const OmPtr& om, const ComplexPtr& obj,
                                  std::u16string_view field) {
  Pre(obj != nullptr, 20);
  Pre(!field.empty(), 21);
  // Manager choice: the one passed, else labelOm, else the object's own; with none, only own
  // captions are returned.
  OmPtr m = om ? om : labelOm ? labelOm : obj->Om();
  std::u16string q = obj->Qualident();
  // Shortened so the qualident stays within qualidentLen.
  if (q.size() >= RuduzedoObjects::qualidentLen) q.resize(RuduzedoObjects::qualidentLen - 1);
  std::u16string qf = q + u"." + std::u16string(field);
  std::vector<LabelPtr> arr;
  if (m) {
    for (const ComplexPtr& c : m->Search(LabelFilter(qf), nullptr, 0, 0)) {
      if (auto l = std::dynamic_pointer_cast<Label>(c)) arr.push_back(l);
    }
  }
  for (const std::u16string& lang : Languages(obj)) {
    bool have = std::any_of(arr.begin(), arr.end(),
                            [&lang](const LabelPtr& l) { return l->language->val == lang; });
    // Stored labels win; the object's own caption fills in only for languages not stored.
    if (!have) arr.push_back(OwnLabel(obj, qf, field, lang));
  }
  // Guarantees at least one label, in no language, which LabelLookup relies on.
  if (arr.empty()) arr.push_back(OwnLabel(obj, qf, field, u""));
  Post(!arr.empty(), 60);
  return arr;
}

LabelPtr LabelLookup(const OmPtr& om, const ComplexPtr& obj, std::u16string_view field,
                     std::u16string_view languages) {
  std::vector<LabelPtr> arr = LabelGetAll(om, obj, field);
  if (arr.empty()) return nullptr;
  std::u16string avail;
  for (std::size_t i = 0; i < arr.size(); ++i) {
    if (i > 0) avail += u',';
    avail += arr[i]->language->val.Str();
  }
  // avail is the comma list of offered languages, e.g. "de,fr"; with no fit "en" is tried.
  std::u16string lang = RuduzedoLocale::LangBestFit(languages, avail);
  if (lang.empty()) lang = u"en";
  LabelPtr chosen;
  for (const LabelPtr& l : arr) {
    if (l->language->val == lang) {
      chosen = l;
      break;
    }
  }
  // Prefix match as a second choice: "de" selects a "de-CH" label when no plain "de" exists.
  for (std::size_t i = 0; !chosen && i < arr.size(); ++i) {
    if (arr[i]->language->val.Str().starts_with(lang)) chosen = arr[i];
  }
  if (!chosen) chosen = arr.front();
  // The missing label or short is filled on the copy, from the other of the two.
  auto copy = Ruduzedo::Guard<Label>(chosen->Copy());
  if (copy->label->val.Empty()) {
    copy->label->val.SetCut(copy->short_->val.Str());
  } else if (copy->short_->val.Empty()) {
    copy->short_->val.SetCut(copy->label->val.Str().substr(0, Label::shortLen));
  }
  return copy;
}

// ---- FiContains ----

bool FiContains::Ok(const ComplexPtr& o) {
  // An empty pattern accepts everything, even objects lacking the field.
  if (pattern.Empty()) return true;
  std::u16string pat = pattern.Str();
  RuduzedoStrings::Lower(pat);
  ObjectPtr f = o->Field(field);
  Inv(f != nullptr, 100);
  auto* s = dynamic_cast<RuduzedoObjects::Simple*>(f.get());
  Inv(s != nullptr, 101);
  // Both sides are lowered before Find, which makes the match case-blind.
  std::u16string text = RuduzedoObjects::TextOf(*s);
  RuduzedoStrings::Lower(text);
  return RuduzedoStrings::Find(text, pat, 0) >= 0;
}

std::shared_ptr<FiContains> FiContainsNew(std::u16string_view field, std::u16string_view pattern) {
  auto f = std::make_shared<FiContains>();
  f->field = field;
  f->pattern = pattern;
  return f;
}

// ---- Table ----

void Table::Resize(int rows, int cols) {
  Pre(rows > 0, 20);
  Pre(cols > 0, 21);
  // New cells are empty pointers; existing cells in the overlap stay.
  head.resize(static_cast<std::size_t>(cols));
  data.resize(static_cast<std::size_t>(rows));
  for (auto& row : data) row.resize(static_cast<std::size_t>(cols));
}

void Table::Clear() {
  for (auto& h : head) h.clear();
  for (auto& row : data) {
    for (auto& cell : row) {
      // Empty cells stay empty; objects are cleared but kept.
      if (cell) cell->Clear();
    }
  }
}

namespace {

// Row order by the sort columns; empty cells last in both directions.
int RowCompare(const std::vector<RuduzedoObjects::SimplePtr>& a,
               const std::vector<RuduzedoObjects::SimplePtr>& b, const std::vector<int>& cols,
               uint32_t descending) {
  // cols[i] == -1 ends the list early. Bit i of descending belongs to position i in cols, not to
  // column cols[i]: cols {2, 0} with descending 1 sorts column 2 down and column 0 up.
  for (std::size_t i = 0; i < cols.size() && cols[i] > -1; ++i) {
    const auto& x = a[static_cast<std::size_t>(cols[i])];
    const auto& y = b[static_cast<std::size_t>(cols[i])];
    // Empty-cell ordering is decided before the descending flip, so empty cells stay last in both
    // directions.
    if (x && !y) return -1;
    if (!x && y) return 1;
    if (!x) continue;
    int c = x->Compare(y);
    if ((descending >> i) & 1u) c = -c;
    if (c != 0) return c;
  }
  return 0;
}

}  // namespace

void Table::Sort(const std::vector<int>& cols, uint32_t descending) {
  // 32 matches the bits of descending.
  Pre(cols.size() <= static_cast<std::size_t>(maxSortCols), 20);
  for (int c : cols) Pre(c >= -1 && c < Cols(), 21);
  if (Rows() < 2) return;
  // RowCompare indexes rows by column numbers checked against Cols(), so every row must be at
  // least that wide.
  for (const auto& row : data) Inv(static_cast<int>(row.size()) >= Cols(), 100);
  // A stable sort keeps rows that compare equal in their previous order.
  std::stable_sort(data.begin(), data.end(), [&](const auto& a, const auto& b) {
    return RowCompare(a, b, cols, descending) < 0;
  });
}

// ---- Module ----

void Init() {
  // Repeated calls register the prototypes only once.
  static bool done = false;
  if (done) return;
  done = true;
  RuduzedoObjects::Register(std::make_shared<Currency>());
  RuduzedoObjects::Register(std::make_shared<String16>());
  RuduzedoObjects::Register(std::make_shared<String32>());
  RuduzedoObjects::Register(std::make_shared<String64>());
  RuduzedoObjects::Register(std::make_shared<String128>());
  RuduzedoObjects::Register(std::make_shared<String256>());
  RuduzedoObjects::Register(std::make_shared<Label>());
}

}  // namespace RuduzedoObjects2
