#pragma once
// Field types beyond the basic ones: money amounts, bounded strings, complex types
// defined at run time (`Dyn`), field captions per language (`Label`) with the lookup
// that picks the caption for a request's languages, a substring filter and a sortable
// table of simple values.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "base/core/Chars.h"
#include "base/core/RuduzedoTypes.h"
#include "base/objects/RuduzedoObjects.h"

namespace RuduzedoObjects2 {

using RuduzedoObjects::ComplexPtr;
using RuduzedoObjects::ObjectPtr;
using RuduzedoObjects::OmPtr;

// An amount in hundredths; `null` when no amount is set. Text: the amount with two
// decimals ("1234.50"); an invalid text clears it and never traps.
class Currency : public RuduzedoObjects::Simple {
 public:
  int64_t val = 0;
  bool null = true;

  void Clear() override;
  // Numeric between amounts; the text comparison with other simple objects.
  int Compare(const ObjectPtr& x) const override;
  ObjectPtr New() const override;
  std::u16string Qualident() const override { return u"RuduzedoObjects2.Currency"; }
  // Pre: x not empty (20); x must be a Currency (type guard).
  void Set(const ObjectPtr& x) override;
  std::u16string StrGet() const override;
  int StrLen() const override;
  void StrSet(std::u16string_view str) override;

  // The text form amounts are stored in ("-1234.50": at most fifteen digits before the
  // point and two after it) read directly, as StrSet reads it; false, changing nothing,
  // for any other text. Inline: a file's cells are mostly amounts.
  bool StrSetStored(std::u16string_view str) {
    const bool negative = !str.empty() && str[0] == u'-';
    if (negative) str.remove_prefix(1);
    int64_t m = 0;
    std::size_t i = 0;
    for (const std::size_t n = str.size() < 15 ? str.size() : 15; i < n; ++i) {
      const unsigned digit = static_cast<unsigned>(str[i]) - u'0';
      if (digit > 9) break;
      m = m * 10 + digit;
    }
    if (i == 0) return false;
    int frac = 0;
    if (i < str.size() && str[i] == u'.') {
      ++i;
      for (; i < str.size() && frac < 2; ++i, ++frac) {
        const unsigned digit = static_cast<unsigned>(str[i]) - u'0';
        if (digit > 9) break;
        m = m * 10 + digit;
      }
      if (frac == 0) return false;
    }
    if (i != str.size()) return false;
    for (; frac < 2; ++frac) m *= 10;
    val = negative ? -m : m;
    null = false;
    return true;
  }
};

// A text of at most N-1 characters. Storing a longer text traps ("string too long"):
// callers that take text from users limit its length first.
template <std::size_t N>
class StringOf : public RuduzedoObjects::Simple {
 public:
  static constexpr std::size_t capacity = N;
  Ruduzedo::Chars<N> val;

  void Clear() override { val.Clear(); }
  // As Simple's, without copying the texts when x is of the same kind.
  int Compare(const ObjectPtr& x) const override;
  ObjectPtr New() const override { return std::make_shared<StringOf>(); }
  std::u16string Qualident() const override;
  // Pre: x not empty (20); x must be simple (type guard); its text must fit.
  void Set(const ObjectPtr& x) override;
  std::u16string StrGet() const override { return val.Str(); }
  int StrLen() const override { return static_cast<int>(val.Len()); }
  void StrSet(std::u16string_view str) override { val.Set(str); }
};

using String16 = StringOf<16>;
using String32 = StringOf<32>;
using String64 = StringOf<64>;
using String128 = StringOf<128>;
using String256 = StringOf<256>;

extern template class StringOf<16>;
extern template class StringOf<32>;
extern template class StringOf<64>;
extern template class StringOf<128>;
extern template class StringOf<256>;

// ---- Run-time defined complex types ----

// The description shared by all objects of one run-time type: its fields' names and
// where each field lies in an object's block of values.
struct DynDesc {
  Ruduzedo::Chars<RuduzedoObjects::qualidentLen> qualident;
  int version = 0;
  RuduzedoObjects::FieldLayout layout;
  // How one field is made, found and ended in the block. A field of a simple type this
  // module knows lies in the block itself; any other is made by its prototype's New and
  // only its reference lies there.
  struct Slot {
    std::size_t offset = 0;
    RuduzedoObjects::ObjectPtr proto;  // a cleared field of the type
    void (*make)(std::byte* at, const RuduzedoObjects::Object& proto) = nullptr;
    void (*end)(std::byte* at) = nullptr;
    RuduzedoObjects::Object& (*at)(std::byte* at) = nullptr;
  };
  std::vector<Slot> slots;  // in field order
  std::size_t bytes = 0;    // of a block
};
using DynDescPtr = std::shared_ptr<const DynDesc>;

class Dyn : public RuduzedoObjects::Complex {
 public:
  Dyn() = default;
  // An object with every field of `desc` made and cleared. Pre: desc not empty (20).
  explicit Dyn(DynDescPtr desc);
  Dyn(const Dyn&) = delete;
  Dyn& operator=(const Dyn&) = delete;
  ~Dyn() override;

  DynDescPtr desc;

  // Pre: desc set (20).
  ObjectPtr New() const override;
  std::u16string Qualident() const override;  // pre: desc set (20)
  bool QualidentIs(std::u16string_view q) const override {
    return desc ? desc->qualident.Str() == q : Qualident() == q;
  }
  // Exact name first, then without regard to case (logged as mapped); none and a
  // debug line when absent. Pre: desc set (20, 21), name not empty (22).
  ObjectPtr Field(std::u16string_view name) override;
  const RuduzedoObjects::FieldLayout* Layout() const override {
    return desc ? &desc->layout : nullptr;
  }
  RuduzedoObjects::Object& FieldAt(std::size_t i) override;
  int Version() override;

 private:
  std::byte* values_ = nullptr;  // the block of desc's slots
};

// Defines a complex type from a field table (names and prototype field objects) and
// registers its prototype; returns the prototype. The fields named in `optional` are
// optional (`FieldLayout::Optional`). Pre: fields not empty (20), qualident not empty (21),
// version >= 0 (22); registration checks as `Register`.
std::shared_ptr<Dyn> DynConstruct(const RuduzedoObjects::Fields& fields,
                                  std::u16string_view qualident, int version,
                                  std::span<const std::u16string_view> optional = {});

// ---- Captions ----

// The caption of one field of a type in one language.
class Label : public RuduzedoObjects::Complex {
 public:
  // Problem flags of Check.
  static constexpr int flagNoField = 0, flagNoLanguage = 1, flagNoCaption = 2, flagDuplicate = 4;
  static constexpr std::size_t shortLen = 15;

  Label();  // every field object present and empty

  std::shared_ptr<String128> qualidentField;  // "Module.Type.field"
  std::shared_ptr<String16> language;         // "de", "en"; empty = any language
  std::shared_ptr<String64> label;
  std::shared_ptr<String16> short_;  // the field "short"
  std::shared_ptr<String256> info;
  std::shared_ptr<RuduzedoObjects::String> description;

  ObjectPtr New() const override;
  std::u16string Qualident() const override { return u"RuduzedoObjects2.Label"; }
  bool Check(int step, RuduzedoObjects::Flags& flags) override;
  RuduzedoObjects::Fields Fields() override;

 private:
  RuduzedoObjects::Fields fields_;
};
using LabelPtr = std::shared_ptr<Label>;

// The manager of the application's stored labels; none until the application sets it.
extern OmPtr labelOm;

// The stored label of that field and language, or none.
// Pre: om (20), qualidentField (21), language (22) not empty.
LabelPtr LabelGet(const OmPtr& om, std::u16string_view qualidentField,
                  std::u16string_view language);
// All captions of a field of obj: the stored ones, completed by the object's own
// captions for its languages (at least one). Pre: obj (20), field (21) not empty.
std::vector<LabelPtr> LabelGetAll(const OmPtr& om, const ComplexPtr& obj,
                                  std::u16string_view field);
// A copy of the caption that fits the languages best (Accept-Language text).
LabelPtr LabelLookup(const OmPtr& om, const ComplexPtr& obj, std::u16string_view field,
                     std::u16string_view languages);

// ---- Substring filter ----

// Accepts objects whose field `field` contains `pattern`, without regard to case; every
// object when the pattern is empty. The field must exist (100) and be simple (101).
class FiContains : public RuduzedoObjects::Filter {
 public:
  Ruduzedo::Chars<256> field;
  Ruduzedo::Chars<256> pattern;
  bool Ok(const ComplexPtr& o) override;
};
std::shared_ptr<FiContains> FiContainsNew(std::u16string_view field, std::u16string_view pattern);

// ---- Table ----

constexpr int maxSortCols = 32;

// Rows x columns of simple values; a cell may be empty.
class Table {
 public:
  RuduzedoTypes::StrArr head;
  std::vector<std::vector<RuduzedoObjects::SimplePtr>> data;

  int Rows() const { return static_cast<int>(data.size()); }
  int Cols() const { return static_cast<int>(head.size()); }
  // New shape keeping what lies in both. Pre: rows > 0 (20), cols > 0 (21).
  void Resize(int rows, int cols);
  // Empties the headings and clears every cell; the shape stays.
  void Clear();
  // Sorts the rows by the columns listed (-1 ends the list); positions in
  // `descending` sort that column downwards. Empty cells come last either way.
  // Pre: at most 32 columns (20), each -1 <= col < Cols() (21).
  void Sort(const std::vector<int>& cols, uint32_t descending);
};

// Registers Currency, String16 ... String256 and Label.
void Init();

}  // namespace RuduzedoObjects2
