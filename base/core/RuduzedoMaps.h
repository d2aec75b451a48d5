#pragma once
// A bidirectional map between small non-negative integers and names. Names are stored
// and compared in lower case; a name that is integer text stands for that integer.

#include <string>
#include <string_view>

#include "base/core/RuduzedoTypes.h"

namespace RuduzedoMaps {

class Map {
 public:
  RuduzedoTypes::StrArr arr;  // entry i is the name of i; empty: no name

  // Pre: index >= 0 (20), name not empty (21), integer text equals index (22), the
  // name does not already denote another index (23). Grows the array as needed.
  void Set(int index, std::u16string_view name);
  // The index of `name` (lower-cased); integer text not found yields its value;
  // otherwise -1.
  int Index(std::u16string_view name) const;
  // The name of `index`, empty when it has none. Pre: index >= 0 (20).
  void Get(int index, std::u16string& name) const;
  std::u16string Get(int index) const;
  void Clear();
};

}  // namespace RuduzedoMaps
