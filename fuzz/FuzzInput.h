#pragma once
// Helpers shared by the fuzz targets: turning the fuzzer's bytes into the program's
// 16-bit text and picking a language list, so that every target reaches the English
// and German forms of its parser.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/core/RuduzedoStrings.h"

namespace FuzzInput {

// Accept-Language texts as browsers send them, plus some the parsers must survive.
inline constexpr std::array<std::u16string_view, 8> languages = {u"",
                                                                 u"de",
                                                                 u"en-GB,en;q=0.8",
                                                                 u"en-US",
                                                                 u"de-CH;q=0.9, en;q=0.5",
                                                                 u"fr, *;q=0.1",
                                                                 u"x;q=abc, ;q=, de",
                                                                 u"en-us-x-very-long-tag-here"};

// Consumes the first byte (when there is one) as a choice among `n`.
inline std::size_t Choice(const std::uint8_t*& data, std::size_t& size, std::size_t n) {
  if (size == 0) return 0;
  std::size_t c = data[0] % n;
  ++data;
  --size;
  return c;
}

// The bytes as text the way a server sees form values: decoded as UTF-8, where invalid
// sequences are whatever the decoder makes of them.
inline std::u16string Utf8Text(const std::uint8_t* data, std::size_t size) {
  return RuduzedoStrings::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
}

// The bytes widened one by one: every character below 256 reachable directly.
inline std::u16string ByteText(const std::uint8_t* data, std::size_t size) {
  std::u16string s;
  s.reserve(size);
  for (std::size_t i = 0; i < size; ++i) s += static_cast<char16_t>(data[i]);
  return s;
}

// The first byte picks the decoding: widened bytes (most inputs) or UTF-8.
inline std::u16string Text(const std::uint8_t*& data, std::size_t& size) {
  if (Choice(data, size, 4) == 0) return Utf8Text(data, size);
  return ByteText(data, size);
}

}  // namespace FuzzInput
