/*
 * Helpers for nullable UTF-16 strings, slot arrays of strings and of shared objects, and tables of
 * nullable strings. Slot arrays treat an empty string or a null pointer as a free slot: adds reuse
 * the first free one and never grow the array, removes free the matching slot, and resizes return
 * new arrays.
 */
#include "base/core/RuduzedoTypes.h"

#include <algorithm>

#include "base/core/Trap.h"

namespace RuduzedoTypes {

using Ruduzedo::Post;
using Ruduzedo::Pre;

StrPtr SpNew(std::u16string_view s) {
  // Empty input yields nul, an engaged empty string, so the result is never nil.
  if (s.empty()) return nul;
  return std::u16string(s);
}

void SpSet(StrPtr& p, std::u16string_view s) {
  // Only a nil holder gets a new string; an engaged one is overwritten in place.
  if (!p) {
    p = SpNew(s);
  } else {
    p->assign(s);
  }
  Post(p.has_value(), 60);
}

void SpAppend(StrPtr& p, std::u16string_view s) {
  // Nil or empty goes through SpSet, so appending to nil gives a non-nil string, nul when s is
  // empty too.
  if (!p || p->empty()) {
    SpSet(p, s);
    return;
  }
  p->append(s);
}

std::u16string_view SpStr(const StrPtr& p) {
  if (!p) return {};
  return *p;
}

void SaClear(StrArr& arr) {
  for (auto& e : arr) e.clear();
}

void SaCompact(StrArr& arr) {
  // Non-empty elements move to the front in their order: {"a","","b"} becomes {"a","b",""}.
  auto end = std::stable_partition(arr.begin(), arr.end(),
                                   [](const std::u16string& e) { return !e.empty(); });
  for (auto it = end; it != arr.end(); ++it) it->clear();
}

int SaFirstMatch(const StrArr& arr, std::u16string_view s) {
  Pre(!s.empty(), 20);
  for (std::size_t i = 0; i < arr.size(); ++i) {
    if (arr[i] == s) return static_cast<int>(i);
  }
  return -1;
}

int SaFirstVoid(const StrArr& arr) {
  for (std::size_t i = 0; i < arr.size(); ++i) {
    if (arr[i].empty()) return static_cast<int>(i);
  }
  return -1;
}

bool SaAdd(StrArr& arr, std::u16string_view s) {
  Pre(!s.empty(), 20);
  // A string already present counts as success and adds no duplicate; FALSE only when no slot is
  // empty.
  if (SaFirstMatch(arr, s) >= 0) return true;
  int i = SaFirstVoid(arr);
  if (i < 0) return false;
  arr[i].assign(s);
  return true;
}

void SaRemove(StrArr& arr, std::u16string_view s) {
  Pre(!s.empty(), 20);
  int i = SaFirstMatch(arr, s);
  if (i >= 0) arr[i].clear();
}

StrArr SaResize(const StrArr& arr, int newsize) {
  Pre(newsize > 0, 20);
  StrArr r(static_cast<std::size_t>(newsize));
  // Copies the common prefix: shrinking drops the tail, growing pads with empty slots.
  std::copy_n(arr.begin(), std::min(arr.size(), r.size()), r.begin());
  return r;
}

int ArrFirstMatch(const AnyArr& arr, const AnyPtr& x) {
  for (std::size_t i = 0; i < arr.size(); ++i) {
    if (arr[i] == x) return static_cast<int>(i);
  }
  return -1;
}

int ArrFirstNil(const AnyArr& arr) { return ArrFirstMatch(arr, nullptr); }

int ArrCountNil(const AnyArr& arr) {
  return static_cast<int>(std::count(arr.begin(), arr.end(), nullptr));
}

bool ArrAdd(AnyArr& arr, const AnyPtr& x) {
  Pre(x != nullptr, 20);
  if (ArrFirstMatch(arr, x) >= 0) return true;
  int i = ArrFirstNil(arr);
  if (i < 0) return false;
  arr[i] = x;
  return true;
}

void ArrRemove(AnyArr& arr, const AnyPtr& x) {
  Pre(x != nullptr, 20);
  int i = ArrFirstMatch(arr, x);
  if (i >= 0) arr[i] = nullptr;
}

AnyArr ArrResize(const AnyArr& arr, int newsize) {
  Pre(newsize > 0, 20);
  AnyArr r(static_cast<std::size_t>(newsize));
  std::copy_n(arr.begin(), std::min(arr.size(), r.size()), r.begin());
  return r;
}

void ArrCompact(AnyArr& arr) {
  // Non-null elements move to the front keeping their order; the nulls end up behind them.
  std::stable_partition(arr.begin(), arr.end(), [](const AnyPtr& e) { return e != nullptr; });
}

StrTab StResize(const StrTab& tab, int rows, int cols) {
  Pre(rows > 0, 20);
  Pre(cols > 0, 21);
  StrTab r(static_cast<std::size_t>(rows), std::vector<StrPtr>(static_cast<std::size_t>(cols)));
  // Only the overlap of old and new shape is copied; cells outside the old table stay nil.
  for (std::size_t i = 0; i < std::min(tab.size(), r.size()); ++i) {
    std::copy_n(tab[i].begin(), std::min(tab[i].size(), r[i].size()), r[i].begin());
  }
  return r;
}

void StNil2Nul(StrTab& tab) {
  for (auto& row : tab) {
    for (auto& cell : row) {
      if (!cell) cell = nul;
    }
  }
}

}  // namespace RuduzedoTypes
