#include "base/core/RuduzedoFileMappers.h"

#include <array>
#include <string>
#include <utility>

#include "base/core/RuduzedoStrings.h"

namespace RuduzedoFileMappers {

namespace {

constexpr char16_t asciiEnd = 128;
constexpr char16_t latin1End = 256;
constexpr RuduzedoFiles::Byte utf8TwoByteLeadEnd = 224;
constexpr RuduzedoFiles::Byte utf8FourByteLead = 240;

}  // namespace

void Charset::WriteStr(RuduzedoFiles::Writer& wr, std::u16string_view s) {
  for (char16_t ch : s) Write(wr, ch);
}

char16_t ChAscii::Read(RuduzedoFiles::Reader& rd) {
  RuduzedoFiles::Byte b = rd.Read();
  return b < asciiEnd ? char16_t{b} : u'\0';
}

void ChAscii::Write(RuduzedoFiles::Writer& wr, char16_t ch) {
  if (ch < asciiEnd) wr.Write(static_cast<RuduzedoFiles::Byte>(ch));
}

char16_t ChLatin1::Read(RuduzedoFiles::Reader& rd) { return rd.Read(); }

void ChLatin1::Write(RuduzedoFiles::Writer& wr, char16_t ch) {
  if (ch < latin1End) wr.Write(static_cast<RuduzedoFiles::Byte>(ch));
}

// The number of bytes is decided by the lead byte alone, so a damaged sequence never
// swallows more than three bytes; decoding follows the system's UTF-8 rules, which turn
// damaged sequences into a replacement character.
// A 4-byte character is read whole and handed out as its pair, the low unit by the
// next call.
char16_t ChUtf8::Read(RuduzedoFiles::Reader& rd) {
  if (low_ != 0) return std::exchange(low_, u'\0');
  RuduzedoFiles::Byte lead = rd.Read();
  if (lead < asciiEnd) return lead;  // also the 0X at the end
  std::string bytes(1, static_cast<char>(lead));
  int more = lead < utf8TwoByteLeadEnd ? 1 : lead < utf8FourByteLead ? 2 : 3;
  for (int i = 0; i < more; ++i) {
    RuduzedoFiles::Byte b = rd.Read();
    if (rd.eof) break;
    bytes.push_back(static_cast<char>(b));
  }
  std::size_t pos = 0;
  if (more == 3) {
    const std::u16string units = RuduzedoStrings::Utf8Decode(bytes);
    if (units.size() == 2 && units[1] >= 0xDC00 && units[1] <= 0xDFFF) {
      low_ = units[1];
      return units[0];
    }
  }
  return RuduzedoStrings::Utf8DecodeChar(bytes, pos);
}

void ChUtf8::Write(RuduzedoFiles::Writer& wr, char16_t ch) {
  if (ch < asciiEnd) {
    wr.Write(static_cast<RuduzedoFiles::Byte>(ch));
    return;
  }
  WriteStr(wr, std::u16string_view(&ch, 1));
}

void ChUtf8::WriteStr(RuduzedoFiles::Writer& wr, std::u16string_view s) {
  // In pieces through a buffer on the stack, none ending inside a surrogate pair.
  constexpr std::size_t piece = 512;
  std::array<char, 3 * piece> bytes;
  while (!s.empty()) {
    const std::u16string_view part = s.substr(0, RuduzedoStrings::Utf8PieceEnd(s, piece));
    const char* end = RuduzedoStrings::Utf8Put(part, bytes.data());
    const auto n = static_cast<std::size_t>(end - bytes.data());
    wr.WriteBlock(std::span(reinterpret_cast<const RuduzedoFiles::Byte*>(bytes.data()), n), 0,
                  static_cast<int>(n));
    s.remove_prefix(part.size());
  }
}

}  // namespace RuduzedoFileMappers
