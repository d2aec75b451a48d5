/*
 * Converts between bit sets and their brace text form, implements a length-bounded bit set over a
 * vector of 32-bit words, and treats delimited strings as sets. The word helpers grow the vector
 * when including an element and read missing words as empty, so a short vector is tolerated.
 * BigSet queries go through In, which also checks the length, so bits at or above len never count.
 * SetText parses text into runs first, and the runs are applied only when the whole text is valid.
 * The string-set operations split their arguments into views of the non-empty elements, compare
 * them linearly and join the results.
 */
#include "base/core/RuduzedoSets.h"

#include <algorithm>
#include <utility>

#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"

namespace RuduzedoSets {

namespace {

constexpr int bitsPerWord = 32;

// Rounds up: 33 elements need 2 words, and 0 elements need none.
int WordsFor(int len) { return (len + bitsPerWord - 1) / bitsPerWord; }

bool BitIn(const Bits& bits, int i) {
  std::size_t k = static_cast<std::size_t>(i / bitsPerWord);
  return k < bits.size() && ((bits[k] >> (i % bitsPerWord)) & 1u) != 0;
}

void BitIncl(Bits& bits, int i) {
  std::size_t k = static_cast<std::size_t>(i / bitsPerWord);
  if (k >= bits.size()) bits.resize(k + 1, 0);
  bits[k] |= SET{1} << (i % bitsPerWord);
}

void BitExcl(Bits& bits, int i) {
  std::size_t k = static_cast<std::size_t>(i / bitsPerWord);
  if (k < bits.size()) bits[k] &= ~(SET{1} << (i % bitsPerWord));
}

// ---- text form

void AppendInt(std::u16string& s, int i) { s += RuduzedoStrings::IntToStr(i); }

void AppendRun(std::u16string& s, int first, int last) {
  // str starts as "{", so a comma is added only after a first run.
  if (s.size() > 1) s += u',';
  AppendInt(s, first);
  if (last == first) return;
  // A run of two is written as two elements and a longer run as a range: 7,8 stays "7,8", while
  // 2,3,4,5 becomes "2..5".
  s += last - first >= 2 ? u".." : u",";
  AppendInt(s, last);
}

// Reads the set text form; each element run goes to `add` once the whole text has been
// found valid.
class SetText {
 public:
  SetText(std::u16string_view s, int max) : s_(s), max_(max) {}

  // Accepted form: blanks, "{", then either "}" or comma-separated runs, then "}" and only blanks
  // after it. Each run is an element, optionally followed by ".." and a second element not below
  // the first. Blanks may come before and after the "..", but not between its dots.
  bool Parse(std::vector<std::pair<int, int>>& runs) {
    runs.clear();
    SkipBlanks();
    if (!Take(u'{')) return false;
    SkipBlanks();
    if (Take(u'}')) return AtEnd();
    while (true) {
      int first = 0, last = 0;
      if (!Element(first)) return false;
      SkipBlanks();
      last = first;
      if (Take(u'.')) {
        if (!Take(u'.')) return false;
        SkipBlanks();
        if (!Element(last) || last < first) return false;
        SkipBlanks();
      }
      // Runs are collected, not applied; a later syntax error returns false before the caller
      // touches any bit.
      runs.emplace_back(first, last);
      if (Take(u',')) {
        SkipBlanks();
        continue;
      }
      if (Take(u'}')) return AtEnd();
      return false;
    }
  }

 private:
  bool Take(char16_t c) {
    if (pos_ >= s_.size() || s_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  void SkipBlanks() {
    while (pos_ < s_.size() && (s_[pos_] == u' ' || s_[pos_] == u'\t')) ++pos_;
  }
  bool AtEnd() {
    SkipBlanks();
    return pos_ == s_.size();
  }
  // A decimal number 0..max, or "n" for max.
  bool Element(int& value) {
    if (Take(u'n')) {
      value = max_;
      return true;
    }
    if (pos_ >= s_.size() || s_[pos_] < u'0' || s_[pos_] > u'9') return false;
    long long v = 0;
    while (pos_ < s_.size() && s_[pos_] >= u'0' && s_[pos_] <= u'9') {
      v = v * 10 + (s_[pos_] - u'0');
      // Checking against max_ after each digit stops the value long before it could overflow;
      // leading zeros are accepted.
      if (v > max_) return false;
      ++pos_;
    }
    value = static_cast<int>(v);
    return true;
  }

  std::u16string_view s_;
  int max_;
  std::size_t pos_ = 0;
};

// ---- delimited strings

// The non-empty elements of a delimited-string set, in text order.
std::vector<std::u16string_view> Elements(std::u16string_view set, char16_t delimiter) {
  std::vector<std::u16string_view> elems;
  std::size_t start = 0;
  // The loop runs once past the last delimiter to pick up the final element; empty pieces are
  // dropped, so "a,,b," yields a and b.
  while (start <= set.size()) {
    std::size_t end = set.find(delimiter, start);
    if (end == std::u16string_view::npos) end = set.size();
    if (end > start) elems.push_back(set.substr(start, end - start));
    start = end + 1;
  }
  return elems;
}

bool Has(const std::vector<std::u16string_view>& elems, std::u16string_view e) {
  return std::find(elems.begin(), elems.end(), e) != elems.end();
}

std::u16string Join(const std::vector<std::u16string_view>& elems, char16_t delimiter) {
  std::u16string s;
  for (std::u16string_view e : elems) {
    if (!s.empty()) s += delimiter;
    s += e;
  }
  return s;
}

// Keeps the elements of `a` that are (keep = true) or are not in `b`.
void Filter(std::u16string& a, std::u16string_view b, char16_t delimiter, bool keep) {
  std::vector<std::u16string_view> other = Elements(b, delimiter);
  std::vector<std::u16string_view> kept;
  for (std::u16string_view e : Elements(a, delimiter)) {
    if (Has(other, e) == keep) kept.push_back(e);
  }
  // Rebuilding through Join collapses empty elements and stray delimiters; repeated elements of a
  // are kept.
  a = Join(kept, delimiter);
}

}  // namespace

// ---- SET and bit arrays

void SetArrToStr(const Bits& bits, int max, std::u16string& str) {
  str = u"{";
  int i = 0;
  while (i <= max) {
    if (!BitIn(bits, i)) {
      ++i;
      continue;
    }
    int last = i;
    while (last < max && BitIn(bits, last + 1)) ++last;
    AppendRun(str, i, last);
    i = last + 1;
  }
  str += u'}';
}

bool SetArrValid(std::u16string_view str, int max) {
  std::vector<std::pair<int, int>> runs;
  return max >= 0 && SetText(str, max).Parse(runs);
}

bool SetArr(std::u16string_view str, int max, Bits& bits) {
  Ruduzedo::Pre(max >= 0, 20);
  // Sized and cleared before parsing, so invalid text leaves bits holding no element.
  bits.assign(static_cast<std::size_t>(WordsFor(max + 1)), 0);
  std::vector<std::pair<int, int>> runs;
  if (!SetText(str, max).Parse(runs)) return false;
  for (auto [first, last] : runs) {
    for (int i = first; i <= last; ++i) BitIncl(bits, i);
  }
  return true;
}

void SetToStr(SET s, std::u16string& str) { SetArrToStr(Bits{s}, setMax, str); }

std::u16string SetToStr(SET s) {
  std::u16string str;
  SetToStr(s, str);
  return str;
}

bool SetValid(std::u16string_view str) { return SetArrValid(str, setMax); }

SET Set(std::u16string_view str) {
  Bits bits;
  SetArr(str, setMax, bits);
  // bits has exactly one word here, because SetArr sizes it for 0..31 even when the text is
  // invalid.
  return bits[0];
}

// ---- BigSet

BigSet::BigSet(int len) {
  Ruduzedo::Pre(len >= 0, 20);
  len_ = len;
  bits.assign(static_cast<std::size_t>(WordsFor(len)), 0);
}

BigSetPtr BigSetNew(int len) {
  Ruduzedo::Pre(len >= 0, 20);
  return std::make_shared<BigSet>(len);
}

void BigSet::Trim() {
  // Example: len 40 gives 2 words and rest 8, so only the low 8 bits of the second word survive.
  bits.resize(static_cast<std::size_t>(WordsFor(len_)), 0);
  int rest = len_ % bitsPerWord;
  if (rest != 0) bits.back() &= (SET{1} << rest) - 1;
}

void BigSet::CheckSame(const BigSet& s) const { Ruduzedo::Pre(s.len_ == len_, 20); }

int BigSet::Cardinality() const {
  int n = 0;
  for (int i = 0; i < len_; ++i) n += In(i) ? 1 : 0;
  return n;
}

void BigSet::Clear() { std::fill(bits.begin(), bits.end(), 0); }

void BigSet::Complement() {
  // Trimming first makes the vector exactly cover len, so every element has a word to flip;
  // trimming afterwards clears the flipped bits at len and above.
  Trim();
  for (SET& w : bits) w = ~w;
  Trim();
}

bool BigSet::Contains(const BigSet& s) const {
  for (int i = 0; i < s.len_; ++i) {
    if (s.In(i) && !In(i)) return false;
  }
  return true;
}

BigSetPtr BigSet::Copy() const {
  auto c = BigSetNew(len_);
  c->bits = bits;
  // Trim drops any bits at or above len that the public bits vector may hold.
  c->Trim();
  return c;
}

void BigSet::Difference(const BigSet& s) {
  CheckSame(s);
  for (int i = 0; i < len_; ++i) {
    if (s.In(i)) BitExcl(bits, i);
  }
}

bool BigSet::Equal(const BigSet& s) const { return Contains(s) && s.Contains(*this); }

void BigSet::Excl(int i) {
  Ruduzedo::Pre(i >= 0 && i < len_, 20);
  BitExcl(bits, i);
}

void BigSet::ExclRange(int from, int to) {
  Ruduzedo::Pre(from >= 0, 20);
  Ruduzedo::Pre(to < len_, 21);
  for (int i = from; i <= to; ++i) BitExcl(bits, i);
}

bool BigSet::In(int i) const { return i >= 0 && i < len_ && BitIn(bits, i); }

void BigSet::Incl(int i) {
  Ruduzedo::Pre(i >= 0 && i < len_, 20);
  BitIncl(bits, i);
}

void BigSet::InclRange(int from, int to) {
  Ruduzedo::Pre(from >= 0, 20);
  Ruduzedo::Pre(to < len_, 21);
  for (int i = from; i <= to; ++i) BitIncl(bits, i);
}

void BigSet::Intersection(const BigSet& s) {
  CheckSame(s);
  for (int i = 0; i < len_; ++i) {
    if (!s.In(i)) BitExcl(bits, i);
  }
}

bool BigSet::IsEmpty() const {
  for (int i = 0; i < len_; ++i) {
    if (In(i)) return false;
  }
  return true;
}

void BigSet::Resize(int len) {
  Ruduzedo::Pre(len >= 0, 20);
  len_ = len;
  // Trim either grows the vector with zero words or shrinks it and masks the last word, so
  // shrinking drops the elements at len and above.
  Trim();
}

int BigSet::StrLen() const { return static_cast<int>(ToStr().size()); }

void BigSet::SymmetricDifference(const BigSet& s) {
  CheckSame(s);
  for (int i = 0; i < len_; ++i) {
    // Per element: equal membership clears the bit, and differing membership sets it.
    if (s.In(i) == In(i))
      BitExcl(bits, i);
    else
      BitIncl(bits, i);
  }
}

SET BigSet::ToSet() const {
  SET s = 0;
  // Only the first min(len, 32) elements fit in a SET; higher elements are not reported.
  for (int i = 0; i < std::min(len_, bitsPerWord); ++i) {
    if (In(i)) s |= SET{1} << i;
  }
  return s;
}

void BigSet::ToStr(std::u16string& str) const {
  Bits masked;
  // Copying through In keeps stray bits at or above len out of the text; for len 0, max is -1 and
  // the result is "{}".
  for (int i = 0; i < len_; ++i) {
    if (In(i)) BitIncl(masked, i);
  }
  SetArrToStr(masked, len_ - 1, str);
}

std::u16string BigSet::ToStr() const {
  std::u16string str;
  ToStr(str);
  return str;
}

void BigSet::Union(const BigSet& s) {
  CheckSame(s);
  for (int i = 0; i < len_; ++i) {
    if (s.In(i)) BitIncl(bits, i);
  }
}

// ---- delimited-string sets

int StrIndex(std::u16string_view set, std::u16string_view elem, char16_t delimiter) {
  std::vector<std::u16string_view> elems = Elements(set, delimiter);
  auto it = std::find(elems.begin(), elems.end(), elem);
  // Elements never holds an empty view, so an empty elem gives -1. With repeats, the first
  // occurrence's number is returned, counting only non-empty elements: in "a,,b", b has number 1.
  return it == elems.end() || elem.empty() ? -1 : static_cast<int>(it - elems.begin());
}

bool StrIn(std::u16string_view set, std::u16string_view elem, char16_t delimiter) {
  return StrIndex(set, elem, delimiter) >= 0;
}

void StrGet(std::u16string_view set, int index, char16_t delimiter, std::u16string& elem) {
  std::vector<std::u16string_view> elems = Elements(set, delimiter);
  if (index >= 0 && static_cast<std::size_t>(index) < elems.size())
    elem.assign(elems[index]);
  else
    elem.clear();
}

void StrAdd(std::u16string& a, std::u16string_view b, char16_t delimiter) {
  std::vector<std::u16string_view> present = Elements(a, delimiter);
  std::vector<std::u16string_view> fresh;
  for (std::u16string_view e : Elements(b, delimiter)) {
    // Skips elements already in a or already taken from b: a = "x,y" and b = "y,z,z" give "x,y,z".
    if (Has(present, e) || Has(fresh, e)) continue;
    fresh.push_back(e);
  }
  if (fresh.empty()) return;
  std::u16string tail = Join(fresh, delimiter);
  // When a has no elements it is replaced, which drops any delimiters it held on their own.
  if (present.empty()) {
    a = std::move(tail);
    return;
  }
  a += delimiter;
  a += tail;
}

void StrRemove(std::u16string& a, std::u16string_view b, char16_t delimiter) {
  Filter(a, b, delimiter, false);
}

void StrIntersection(std::u16string& a, std::u16string_view b, char16_t delimiter) {
  Filter(a, b, delimiter, true);
}

bool StrContains(std::u16string_view a, std::u16string_view b, char16_t delimiter) {
  std::vector<std::u16string_view> elems = Elements(a, delimiter);
  // An empty b is contained in every a.
  for (std::u16string_view e : Elements(b, delimiter)) {
    if (!Has(elems, e)) return false;
  }
  return true;
}

bool StrEqual(std::u16string_view a, std::u16string_view b, char16_t delimiter) {
  return StrContains(a, b, delimiter) && StrContains(b, a, delimiter);
}

int StrCardinality(std::u16string_view set, char16_t delimiter) {
  std::vector<std::u16string_view> distinct;
  for (std::u16string_view e : Elements(set, delimiter)) {
    if (!Has(distinct, e)) distinct.push_back(e);
  }
  return static_cast<int>(distinct.size());
}

void StrFromArr(const RuduzedoTypes::StrArr& arr, char16_t delimiter, std::u16string& s) {
  std::vector<std::u16string_view> elems;
  for (const std::u16string& e : arr) {
    if (!e.empty()) elems.push_back(e);
  }
  s = Join(elems, delimiter);
}

int StrToArr(std::u16string_view s, char16_t delimiter, RuduzedoTypes::StrArr& arr) {
  if (s.empty()) {
    for (std::u16string& e : arr) e.clear();
    return 0;
  }
  // There is one more element than there are delimiters, empty ones included: "a,,b" gives 3
  // elements with an empty middle.
  std::size_t count = static_cast<std::size_t>(std::count(s.begin(), s.end(), delimiter)) + 1;
  if (arr.size() < count)
    arr.assign(count, std::u16string());
  else
    for (std::u16string& e : arr) e.clear();
  std::size_t start = 0;
  for (std::size_t k = 0; k < count; ++k) {
    std::size_t end = s.find(delimiter, start);
    if (end == std::u16string_view::npos) end = s.size();
    arr[k].assign(s.substr(start, end - start));
    start = end + 1;
  }
  return static_cast<int>(count);
}

}  // namespace RuduzedoSets
