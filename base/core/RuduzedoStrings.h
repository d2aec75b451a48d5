#pragma once
// The system's text conventions: case mapping, booleans, integers, hexadecimal and real
// numbers, search and replace, trimming, splitting and UTF-8.
//
// Text is std::u16string. In-place operations take `std::u16string&`; conversions to
// text return the new string (the two-argument forms assign it to the target). Parsers
// never trap on bad text: they return the neutral value, and only an overflow is
// reported, as an error on the global log.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/Chars.h"

namespace RuduzedoStrings {

namespace detail {
constexpr bool IsLatin1Lower(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 224 && c <= 254 && c != 247);
}
constexpr bool IsLatin1Upper(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 192 && c <= 222 && c != 215);
}
constexpr std::array<char16_t, 256> CaseTable(bool upper) {
  std::array<char16_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    int m = c;
    if (upper && IsLatin1Lower(c)) m = c - 32;
    if (!upper && IsLatin1Upper(c)) m = c + 32;
    t[c] = static_cast<char16_t>(m);
  }
  return t;
}
}  // namespace detail

// Case tables for the codes 0..255: ASCII and Latin-1 letters (224..246 <-> 192..214,
// 248..254 <-> 216..222). 215, 223 (sharp s), 247 and 255 map to themselves.
inline constexpr std::array<char16_t, 256> toUpperChars = detail::CaseTable(true);
inline constexpr std::array<char16_t, 256> toLowerChars = detail::CaseTable(false);
inline constexpr std::u16string_view digitChars = u"0123456789ABCDEF";

// Minimum capacity of a fixed-capacity target of IntToStr (sign, 19 digits, terminator).
constexpr std::size_t intStrCapacity = 21;

// TRUE when the text contains no 0X character, i.e. it would be terminated within
// its field in the 0-terminated representation.
bool Valid(std::u16string_view s);

char16_t UpperChar(char16_t ch);  // codes from 256 up unchanged
char16_t LowerChar(char16_t ch);
void Upper(std::u16string& s);
void Lower(std::u16string& s);
// A lower-cased copy, through the same table.
std::u16string Lowered(std::u16string_view s);
// '0' to '9' only.
constexpr bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The index of the first code unit of `s` below `limit`, or s.size(); FindBelow(s, 1)
// finds the first 0X. Pre: limit <= 0X8000 (not checked: called per text run).
std::size_t FindBelow(std::u16string_view s, char16_t limit);

void Append(std::u16string& s, std::u16string_view t);
void AppendChar(std::u16string& s, char16_t ch);
// Appends as much of `t` as the field holds.
template <std::size_t N>
void Append(Ruduzedo::Chars<N>& s, std::u16string_view t) {
  std::u16string r = s.Str();
  r.append(t);
  s.SetCut(r);
}

// Booleans: "true", "false", "$true", "$false", "yes", "no", "ja", "nein", "1", "0",
// compared lower-cased. Bool is TRUE exactly for the true words.
bool BoolValid(std::u16string_view s);
bool Bool(std::u16string_view s);
std::u16string BoolToStr(bool b);  // "TRUE" or "FALSE"
void BoolToStr(bool b, std::u16string& s);
// A field of capacity up to 4 gets "1"/"0"; a larger one "TRUE"/"FALSE" (so "FALSE"
// needs a capacity of 6).
template <std::size_t N>
void BoolToStr(bool b, Ruduzedo::Chars<N>& s) {
  if constexpr (N > 4)
    s = BoolToStr(b);
  else
    s = b ? u"1" : u"0";
}

// Decimal integers: optional sign and one or more digits, nothing else.
bool IntValid(std::u16string_view s);
// 0 for invalid text; 0 and the error "RuduzedoStrings.IntL <s> failed." on overflow.
std::int64_t IntL(std::u16string_view s);
// 0 and the error "RuduzedoStrings.Int <s> too big" outside the 32-bit range.
std::int32_t Int(std::u16string_view s);
std::u16string IntToStr(std::int64_t i);
void IntToStr(std::int64_t i, std::u16string& s);
int IntStrLen(std::int64_t i);

// Hexadecimal: optional sign, one or more of 0-9, A-F, a-f.
bool HexValid(std::u16string_view s);
// 0 for invalid text; 0 and the error "RuduzedoStrings.HexToInt <s> failed." on
// overflow. "-80000000" gives the smallest 32-bit value.
std::int32_t HexToInt(std::u16string_view s);
std::u16string IntToHex(std::int64_t i);  // pre: i >= 0 (20); upper case, no padding
void IntToHex(std::int64_t i, std::u16string& s);

// Reals: optional sign, digits, optionally "." or "," with one or more digits, optionally
// "E" (upper case) with optional sign and digits; at least one digit before the "E".
bool RealValid(std::u16string_view s);
// RealValid, and not too large for a double (a value too small for one counts as 0).
bool RealFits(std::u16string_view s);
// 0 for invalid text; a value too small for a double is 0; 0 and the error
// "RuduzedoStrings.Real <s> failed." when it is too large.
double Real(std::u16string_view s);
// Fixed point with `frac` decimals, rounded half up; a value rounding to zero is "0".
std::u16string RealToStr(double r, int frac);  // pre: frac >= 0 (20)
void RealToStr(double r, int frac, std::u16string& s);

// Index of the first occurrence of `pat` in `s` at or after `start`; -1 when none;
// 0 for an empty pattern.
int Find(std::u16string_view s, std::u16string_view pat, int start);

// Replaces every occurrence of `from` (left to right, replaced text is not rescanned).
void Exchange(std::u16string& s, std::u16string_view from, std::u16string_view to);
// The same in a field, cut at its capacity.
template <std::size_t N>
void Exchange(Ruduzedo::Chars<N>& s, std::u16string_view from, std::u16string_view to) {
  std::u16string r = s.Str();
  Exchange(r, from, to);
  s.SetCut(r);
}
void ExchangeChar(std::u16string& s, char16_t from, char16_t to);

// The part of `in` from `pos` of length `len`, clipped to the text.
std::u16string Extract(std::u16string_view in, int pos, int len);
void Extract(std::u16string_view in, int pos, int len, std::u16string& out);

// shift > 0 inserts that many spaces at the front; shift < 0 removes that many
// characters from the front (at most the length).
void Shift(std::u16string& s, int shift);

void KillChar(std::u16string& s, char16_t ch);      // every occurrence
void KillCharHead(std::u16string& s, char16_t ch);  // the leading run
void KillCharTail(std::u16string& s, char16_t ch);  // the trailing run
void StripDupChar(std::u16string& s, char16_t ch);  // each run collapsed to one
// Removes leading and trailing spaces and collapses inner runs of spaces to one.
void StripSpace(std::u16string& s);

// Splits `in` at each delimiter into the rows of `out`; `cols` receives the number of
// fields (0 for an empty input). `out` grows to hold every field; rows beyond the
// fields are emptied.
void Unstring(std::u16string_view in, char16_t delimiter, std::vector<std::u16string>& out,
              int& cols);
std::vector<std::u16string> Unstring(std::u16string_view in, char16_t delimiter);

// UTF-8. A character beyond the Basic Multilingual Plane is a surrogate pair in UTF-16
// and one 4-byte sequence in UTF-8. A surrogate without its partner is encoded on its
// own in 3 bytes, as pairs were before, and such bytes read back as the same units.
// Decoding never fails: a byte that cannot start a character and a sequence cut short
// (by the end or by a byte that does not continue it) give U+FFFD.
constexpr char16_t replacementChar = u'\uFFFD';
void Utf8EncodeChar(char16_t ch, std::string& out);  // appends 1..3 bytes, one unit alone
// Appends the UTF-8 of `s`.
void Utf8Append(std::u16string_view s, std::string& out);
// The same into `out`, which has room for 3 * s.size() bytes; returns the end. A pair
// cut in two by the end of `s` is encoded unit by unit, so pieces end at Utf8PieceEnd.
char* Utf8Put(std::u16string_view s, char* out);
// The length of the longest piece of `s` of at most `n` units (n > 1) that does not end
// inside a surrogate pair.
std::size_t Utf8PieceEnd(std::u16string_view s, std::size_t n);
// Decodes the character at `pos` and advances `pos` past it; pre: pos < in.size() (20).
// One unit: a 4-byte character gives U+FFFD here; Utf8Decode gives its pair.
char16_t Utf8DecodeChar(std::string_view in, std::size_t& pos);
// The supplementary character (U+10000 and above) of the 4-byte sequence at `pos`, or 0
// when there is none there; advances `pos` past it only when there is one.
char32_t Utf8DecodeWide(std::string_view in, std::size_t& pos);
std::string Utf8Encode(std::u16string_view s);
std::u16string Utf8Decode(std::string_view bytes);

// The conversions at the edges (files, sockets, command line): the same as
// Utf8Decode / Utf8Encode.
std::u16string FromUtf8(std::string_view bytes);
std::string ToUtf8(std::u16string_view s);

}  // namespace RuduzedoStrings
