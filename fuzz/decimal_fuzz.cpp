// Decimal and currency text on arbitrary input. Checked besides "no trap": text that a
// parser accepts round-trips through the matching text form, and the steps the typed
// form fields take after a successful parse (rounding a long fraction to hundredths)
// never trap whatever the number of fraction digits.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoMath.h"
#include "fuzz/FuzzInput.h"

namespace {

using namespace RuduzedoMath;

void Require(bool ok) {
  if (!ok) __builtin_trap();
}

void DecimalText(const std::u16string& s, int32_t scale) {
  bool valid = Decimal::StrValid(s);
  Decimal d;
  d.IntSet(7, 1);
  const Decimal before = d;
  if (!d.StrSet(s)) {
    Require(d == before);  // untouched
    return;
  }
  Require(valid);
  Require(d.scale >= 0 && d.scale <= maxScale);
  Require(static_cast<int32_t>(d.StrGet().size()) + 1 == d.StrLen());
  Decimal e;
  Require(e.StrSet(d.StrGet()));
  Require(e == d);
  Decimal f;
  if (f.StrSetScale(s, scale)) Require(f.scale == scale);
}

void CurrencyText(const std::u16string& s, std::u16string_view lang, int32_t digits) {
  char16_t tSep = 0, dSep = 0;
  CurSep(lang, tSep, dSep);
  Require(tSep != 0 && dSep != 0 && tSep != dSep);
  bool valid = CurValid(s, tSep, dSep);
  int64_t val = 3;
  int32_t scale = 4;
  if (!Cur(s, tSep, dSep, val, scale)) {
    Require(val == 3 && scale == 4);
    return;
  }
  Require(valid);
  Require(scale >= 0);
  // What an amount field does with more decimals than it keeps.
  if (scale > digits) (void)IntRound(val, scale - digits);
  std::u16string text = CurToStr(val, scale, tSep, dSep);
  Require(static_cast<int32_t>(text.size()) + 1 == CurStrLen(val, scale));
  int64_t v2 = 0;
  int32_t s2 = 0;
  Require(Cur(text, tSep, dSep, v2, s2));
  Require(v2 == val && s2 == scale);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    RuduzedoLog::Init();
    RuduzedoLog::log->level = RuduzedoLog::debug;  // the overflow messages are formatted too
    return true;
  }();
  (void)ready;
  std::u16string_view lang =
      FuzzInput::languages[FuzzInput::Choice(data, size, FuzzInput::languages.size())];
  int32_t scale = static_cast<int32_t>(FuzzInput::Choice(data, size, maxScale + 1));
  std::u16string s = FuzzInput::Text(data, size);
  DecimalText(s, scale);
  CurrencyText(s, lang, scale);
  return 0;
}
