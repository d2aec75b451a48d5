#pragma once
// Sets in three shapes: the text form of 32-bit SET values and of bit arrays,
// arbitrary-size bit sets (`BigSet`), and sets held as delimited strings.
//
// Set text form: braces around the elements in ascending order, comma-separated, no
// blanks; a run of three or more consecutive elements is written first..last, so
// {0, 2, 3, 4, 5} is "{0,2..5}" and the empty set "{}". Reading also accepts blanks
// between the parts, elements in any order and repeated, and "n" for the largest
// allowed element ("{3..n}"). Text that does not have this form is invalid: it reads
// as the empty set and never traps.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/RuduzedoTypes.h"

namespace RuduzedoSets {

using SET = uint32_t;  // element i is bit i, 0..31
constexpr int setMax = 31;

void SetToStr(SET s, std::u16string& str);
std::u16string SetToStr(SET s);
bool SetValid(std::u16string_view str);
SET Set(std::u16string_view str);  // {} when invalid

// Array forms: bits[k] holds the elements 32k..32k+31; elements are 0..max.
using Bits = std::vector<SET>;
// The text of the elements 0..max of `bits` (elements beyond `bits` are absent).
void SetArrToStr(const Bits& bits, int max, std::u16string& str);
bool SetArrValid(std::u16string_view str, int max);
// Reads `str` into `bits`, resized to hold 0..max. FALSE (and `bits` empty of
// elements) when invalid. Pre: max >= 0 (20).
bool SetArr(std::u16string_view str, int max, Bits& bits);

// A bit set of the elements 0..len-1.
class BigSet;
using BigSetPtr = std::shared_ptr<BigSet>;

class BigSet : public RuduzedoTypes::Any {
 public:
  explicit BigSet(int len);  // use BigSetNew

  Bits bits;
  int len() const { return len_; }

  int Cardinality() const;
  void Clear();
  void Complement();  // within 0..len-1
  // TRUE when every element of `s` is in this set.
  bool Contains(const BigSet& s) const;
  BigSetPtr Copy() const;
  // In place: this minus / and / xor / or `s`. Pre: same len (20).
  void Difference(const BigSet& s);
  // Same elements (the lengths may differ).
  bool Equal(const BigSet& s) const;
  // Pre: 0 <= i < len (20); ranges: 0 <= from, to < len (20, 21); an empty range
  // (from > to) changes nothing.
  void Excl(int i);
  void ExclRange(int from, int to);
  bool In(int i) const;  // FALSE outside 0..len-1
  void Incl(int i);
  void InclRange(int from, int to);
  void Intersection(const BigSet& s);
  bool IsEmpty() const;
  // New length; elements at len and above are dropped. Pre: len >= 0 (20).
  void Resize(int len);
  int StrLen() const;  // length of the `ToStr` text
  void SymmetricDifference(const BigSet& s);
  SET ToSet() const;  // the elements 0..31
  void ToStr(std::u16string& str) const;
  std::u16string ToStr() const;
  void Union(const BigSet& s);

 private:
  void CheckSame(const BigSet& s) const;
  void Trim();  // clears the bits at len and above
  int len_ = 0;
};

BigSetPtr BigSetNew(int len);  // pre: len >= 0 (20)

// Delimited-string sets: the elements of a set are the non-empty texts between
// delimiters (at most 255 characters each by convention; longer ones are kept whole).
// Results keep the order of the first argument; added elements go to the end.

// The element number of `elem` in `set`, or -1.
int StrIndex(std::u16string_view set, std::u16string_view elem, char16_t delimiter);
bool StrIn(std::u16string_view set, std::u16string_view elem, char16_t delimiter);
// The element with number `index`, empty when there is none.
void StrGet(std::u16string_view set, int index, char16_t delimiter, std::u16string& elem);
void StrAdd(std::u16string& a, std::u16string_view b, char16_t delimiter);     // a := a + b
void StrRemove(std::u16string& a, std::u16string_view b, char16_t delimiter);  // a := a - b
void StrIntersection(std::u16string& a, std::u16string_view b, char16_t delimiter);
// TRUE when every element of b is in a.
bool StrContains(std::u16string_view a, std::u16string_view b, char16_t delimiter);
bool StrEqual(std::u16string_view a, std::u16string_view b, char16_t delimiter);
int StrCardinality(std::u16string_view set, char16_t delimiter);
// Joins the non-void elements of `arr`.
void StrFromArr(const RuduzedoTypes::StrArr& arr, char16_t delimiter, std::u16string& s);
// Splits `s` at every delimiter; empty elements count. `arr` is kept when it has room,
// otherwise replaced; all its elements are emptied first. Returns the number of
// elements (0 for an empty `s`).
int StrToArr(std::u16string_view s, char16_t delimiter, RuduzedoTypes::StrArr& arr);

}  // namespace RuduzedoSets
