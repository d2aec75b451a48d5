#pragma once
// Shared vocabulary for variable-length text and arrays of references.
//
// Representation chosen (value strings with the same observable results as shared,
// in-place reused buffers):
// - `StrPtr` is a nullable value string, std::optional<std::u16string>: nil is
//   std::nullopt, the shared empty string `nul` is an engaged empty string. Buffer reuse
//   in place is an allocation detail and is not observable, except that two holders no
//   longer see each other's `SpSet`; nobody may rely on that.
// - `StrArr` is a vector of plain strings: an element is void when it is empty (the
//   distinction between nil and empty elements never matters to its users).
// - `AnyArr` holds std::shared_ptr<Any>, where `Any` is the common polymorphic base of
//   everything stored in object arrays (observers, subjects, list data). A common base
//   keeps type guards checked: use Ruduzedo::Guard<T>(p) to get the concrete type back.
//   An element is free when it is null.
// - `StrTab` is a vector of rows of `StrPtr`; its cells may be nil.
// Arrays are handled by reference (`VAR` in the original procedures); an empty vector
// stands for a nil array.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/Chars.h"

namespace RuduzedoTypes {

using StrPtr = std::optional<std::u16string>;

// The shared empty string: non-nil and empty.
inline const StrPtr nul{std::in_place};

// Common base of every object held in an `AnyArr`.
class Any {
 public:
  virtual ~Any() = default;
};
using AnyPtr = std::shared_ptr<Any>;

using StrArr = std::vector<std::u16string>;
using AnyArr = std::vector<AnyPtr>;
using StrTab = std::vector<std::vector<StrPtr>>;

// Strings.
StrPtr SpNew(std::u16string_view s);  // never nil; `nul` for the empty text
void SpSet(StrPtr& p, std::u16string_view s);
void SpAppend(StrPtr& p, std::u16string_view s);
// The text of `p`, empty when nil.
std::u16string_view SpStr(const StrPtr& p);

// A small string holder: void when never set or empty.
class DynStr {
 public:
  StrPtr val;

  void Append(std::u16string_view s) { SpAppend(val, s); }
  // Copies the text into a fixed-capacity field; traps when it does not fit.
  template <std::size_t N>
  void Get(Ruduzedo::Chars<N>& s) const {
    s = SpStr(val);
  }
  void Get(std::u16string& s) const { s.assign(SpStr(val)); }
  bool IsVoid() const { return !val || val->empty(); }
  void Set(std::u16string_view s) { SpSet(val, s); }

  std::u16string_view Str() const { return SpStr(val); }
};

// String arrays: sets of slots in which an empty element is free.
void SaClear(StrArr& arr);
void SaCompact(StrArr& arr);
int SaFirstMatch(const StrArr& arr, std::u16string_view s);  // pre: s not empty (20)
int SaFirstVoid(const StrArr& arr);
// TRUE when `s` is present or was stored in a free slot; FALSE when the array is full.
bool SaAdd(StrArr& arr, std::u16string_view s);     // pre: s not empty (20)
void SaRemove(StrArr& arr, std::u16string_view s);  // pre: s not empty (20)
StrArr SaResize(const StrArr& arr, int newsize);    // pre: newsize > 0 (20)

// Object arrays: sets of slots in which a null element is free; identity comparison.
int ArrFirstMatch(const AnyArr& arr, const AnyPtr& x);
int ArrFirstNil(const AnyArr& arr);
int ArrCountNil(const AnyArr& arr);
bool ArrAdd(AnyArr& arr, const AnyPtr& x);         // pre: x not nil (20)
void ArrRemove(AnyArr& arr, const AnyPtr& x);      // pre: x not nil (20)
AnyArr ArrResize(const AnyArr& arr, int newsize);  // pre: newsize > 0 (20)
void ArrCompact(AnyArr& arr);

// String tables (rows x columns).
StrTab StResize(const StrTab& tab, int rows, int cols);  // pre: rows > 0 (20), cols > 0 (21)
void StNil2Nul(StrTab& tab);

}  // namespace RuduzedoTypes
