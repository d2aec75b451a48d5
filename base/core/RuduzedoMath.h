#pragma once
// Exact fractional amounts as scaled 64-bit integers, currency text in the user's
// number format, and the session-id generator.
//
// Rounding is half up towards positive infinity everywhere: 1.5 -> 2, -1.5 -> -1,
// -1.51 -> -2. Text from users never traps: invalid text leaves the result untouched
// and the function says so; a value too large for 64 bits is logged as an error.

#include <cstdint>
#include <string>
#include <string_view>

namespace RuduzedoMath {

inline constexpr int32_t maxScale = 6;

// Unit prefixes as powers of ten.
inline constexpr int32_t uAtto = -18, uFemto = -15, uPiko = -12, uNano = -9, uMikro = -6,
                         uMilli = -3, uCenti = -2, uDezi = -1, uDeka = 1, uHekto = 2, uKilo = 3,
                         uMega = 6, uGiga = 9, uTera = 12, uPeta = 15, uExa = 18;

// `val` divided by 10^scale, rounded half up. Requires scale >= 0.
int64_t IntRound(int64_t val, int32_t scale);

// The amount val / 10^scale, scale 0..6. Arithmetic whose result does not fit in 64
// bits traps: amounts in this system stay far below that, so it is a caller's fault.
struct Decimal {
  int64_t val = 0;
  int32_t scale = 0;

  // `x` is brought to this scale (rounded) and added; the scale stays.
  void Add(const Decimal& x);
  void Clear();
  // Sign of this minus `x` brought to this scale.
  int Compare(const Decimal& x) const;
  // This divided by `x`, kept at this scale and rounded half up from the exact
  // quotient (x is not rounded first). Requires x != 0.
  void Div(const Decimal& x);
  // Requires scale 0..6.
  void IntSet(int64_t val, int32_t scale);
  // `x` is brought to this scale, the product is rounded back to this scale.
  void Mul(const Decimal& x);
  double Real() const;
  // r * 10^scale rounded half up. Requires scale 0..6. Returns false and leaves the
  // decimal untouched when r is not finite or does not fit.
  bool RealSet(double r, int32_t scale);
  // Requires scale 0..6; a larger scale that does not fit traps.
  void Rescale(int32_t scale);
  // Optional "-", the digits, "." before the last `scale` digits; no grouping.
  std::u16string StrGet() const;
  // Characters needed to hold `StrGet`'s text in a fixed-capacity field (text + 1).
  int32_t StrLen() const;
  // Parses the form of `StrValid`; the scale is the number of fraction digits written.
  // More than six fraction digits are rounded to six by the rule of `Rescale`, applied
  // to the exact written value (so no double rounding). Returns false and leaves the
  // decimal untouched for invalid text or overflow (overflow is logged).
  bool StrSet(std::u16string_view str);
  // As `StrSet`, but the result is brought to `scale` (0..6) in one rounding step from
  // the written digits: the safe way to read user text into a fixed scale.
  bool StrSetScale(std::u16string_view str, int32_t scale);
  // Optional sign, digits, optionally "." or "," followed by digits; nothing else.
  static bool StrValid(std::u16string_view str);
  // `x` is brought to this scale (rounded) and subtracted; the scale stays.
  void Sub(const Decimal& x);

  friend bool operator==(const Decimal&, const Decimal&) = default;
};

// Thousands and decimal separators for the preferred languages (Accept-Language).
void CurSep(std::u16string_view languages, char16_t& tSep, char16_t& dSep);

// Characters needed to hold `CurToStr(val, scale, ...)` in a fixed-capacity field
// (text + 1). Requires scale >= 0.
int32_t CurStrLen(int64_t val, int32_t scale);

// "-" when negative, the digits of |val| padded to at least scale + 1 digits, `dSep`
// before the last `scale` digits and `tSep` between groups of three integer digits.
// Requires scale >= 0 and both separators set (not 0).
std::u16string CurToStr(int64_t val, int32_t scale, char16_t tSep, char16_t dSep);

// Optional sign; plain digits or one to three digits followed by groups of `tSep` and
// three digits; optionally `dSep` and at least one digit; nothing else.
bool CurValid(std::u16string_view s, char16_t tSep, char16_t dSep);

// For text that `CurValid` accepts: the digits as `val` (sign applied) and the number
// of digits after `dSep` as `scale` (may exceed six; see `IntRound`). Returns false and
// leaves both untouched for invalid text or overflow (overflow is logged).
bool Cur(std::u16string_view s, char16_t tSep, char16_t dSep, int64_t& val, int32_t& scale);

// The minimal standard generator of Park and Miller (Schrage's method).
struct Random {
  static constexpr int32_t defaultSeed = 314159;
  static constexpr int32_t modulus = 2147483647;

  int32_t seed = defaultSeed;  // 1 .. modulus - 1

  // The next value, 1 .. modulus - 1; it is also the new seed.
  int32_t Int();
  // `Int` / modulus, in (0, 1).
  double Real();
  // Requires 0 < seed < modulus.
  void Set(int32_t seed);
  void SetDefault();
};

}  // namespace RuduzedoMath
