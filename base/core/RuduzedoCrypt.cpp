/*
 * Converts bytes to Base64 text and back, each into a caller buffer or a fresh string; decoding
 * looks characters up in a table built at compile time from the same alphabet the encoder indexes.
 */
#include "base/core/RuduzedoCrypt.h"

#include <array>

namespace RuduzedoCrypt {

namespace {

constexpr std::u16string_view alphabet =
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char16_t pad = u'=';
constexpr int noValue = -1;

// Character code (below 128) to its 6-bit value, or noValue.
constexpr std::array<int, 128> DecodeTable() {
  std::array<int, 128> t{};
  for (auto& v : t) v = noValue;
  for (std::size_t i = 0; i < alphabet.size(); ++i) t[alphabet[i]] = static_cast<int>(i);
  return t;
}
constexpr std::array<int, 128> decodeTable = DecodeTable();

int SextetOf(char16_t c) { return c < decodeTable.size() ? decodeTable[c] : noValue; }

}  // namespace

void Base64Code(std::string_view bytes, std::u16string& s) {
  s.clear();
  // Each started group of three bytes yields four characters, so 4 bytes reserve (4 + 2) / 3 * 4 =
  // 8.
  s.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) s += alphabet[(v >> shift) & 0x3F];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 0) return;
  // One or two leftover bytes sit at the top of a 24-bit group; one byte yields two characters and
  // two pads, two bytes yield three characters and one pad.
  unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
  if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
  s += alphabet[(v >> 18) & 0x3F];
  s += alphabet[(v >> 12) & 0x3F];
  s += rest == 2 ? alphabet[(v >> 6) & 0x3F] : pad;
  s += pad;
}

std::u16string Base64Code(std::string_view bytes) {
  std::u16string s;
  Base64Code(bytes, s);
  return s;
}

void Base64Decode(std::u16string_view s, std::string& bytes) {
  bytes.clear();
  unsigned acc = 0;
  int bits = 0;
  for (char16_t c : s) {
    if (c == pad) break;
    const int v = SextetOf(c);
    if (v == noValue) continue;
    // Keeps only the last 24 bits, which is enough because fewer than 14 unread bits are ever held
    // between output bytes.
    acc = (acc << 6 | static_cast<unsigned>(v)) & 0xFFFFFF;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
}

std::string Base64Decode(std::u16string_view s) {
  std::string bytes;
  Base64Decode(s, bytes);
  return bytes;
}

}  // namespace RuduzedoCrypt
