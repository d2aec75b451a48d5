#pragma once
// A fixed-capacity text field: n characters of storage hold at most n-1 characters
// (the last one is the terminator of the original representation). Storing a longer
// text traps, because it means the caller did not check a limit it owns. Code that
// takes text from users cuts or refuses it before storing.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/core/Trap.h"

namespace Ruduzedo {

template <std::size_t N>
class Chars {
  static_assert(N >= 1);

 public:
  static constexpr std::size_t capacity = N;  // including the terminator
  static constexpr std::size_t maxLen = N - 1;

  Chars() = default;
  Chars(std::u16string_view s) { Set(s); }  // NOLINT: implicit on purpose
  Chars& operator=(std::u16string_view s) {
    Set(s);
    return *this;
  }

  void Set(std::u16string_view s) {
    if (s.size() > maxLen) {
      Halt(trapStringTooLong, "string too long",
           {{"length", std::to_string(s.size())}, {"capacity", std::to_string(N)}});
    }
    Store(s);
  }
  // Stores as much of `s` as fits; returns whether it was cut.
  bool SetCut(std::u16string_view s) {
    bool cut = s.size() > maxLen;
    Store(s.substr(0, maxLen));
    return cut;
  }
  static bool Fits(std::u16string_view s) { return s.size() <= maxLen; }

  const std::u16string& Str() const { return text_; }
  operator std::u16string_view() const { return text_; }  // NOLINT
  std::size_t Len() const { return text_.size(); }
  bool Empty() const { return text_.empty(); }
  void Clear() { text_.clear(); }

  friend bool operator==(const Chars& a, const Chars& b) { return a.text_ == b.text_; }
  friend bool operator==(const Chars& a, std::u16string_view b) { return a.text_ == b; }

 private:
  // A text that does not fit the buffer gets one of its own size (assign would
  // round up to twice the old capacity, and most texts are stored once).
  void Store(std::u16string_view s) {
    if (s.size() > text_.capacity()) {
      text_ = std::u16string(s);
    } else {
      text_.assign(s);
    }
  }

  std::u16string text_;
};

}  // namespace Ruduzedo
