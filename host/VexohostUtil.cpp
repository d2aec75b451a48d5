#include "host/VexohostUtil.h"

#include <utility>

#include "base/core/RuduzedoSets.h"
#include "base/core/RuduzedoStrings.h"

namespace VexohostUtil {

ClockPtr clock;
LogPtr out;
LogPtr err;

void SetClock(ClockPtr c) { clock = std::move(c); }
void SetLogOut(LogPtr l) { out = std::move(l); }
void SetLogErr(LogPtr l) { err = std::move(l); }

void Clock::LocalDate(RuduzedoDates::Date& d) {
  RuduzedoDates::Stamp s;
  RuduzedoDates::Time t;
  Local(s);
  s.Get(d, t);
}

void Clock::LocalTime(RuduzedoDates::Time& t) {
  RuduzedoDates::Stamp s;
  RuduzedoDates::Date d;
  Local(s);
  s.Get(d, t);
}

void Clock::UtcDate(RuduzedoDates::Date& d) {
  RuduzedoDates::Stamp s;
  RuduzedoDates::Time t;
  Utc(s);
  s.Get(d, t);
}

void Clock::UtcTime(RuduzedoDates::Time& t) {
  RuduzedoDates::Stamp s;
  RuduzedoDates::Date d;
  Utc(s);
  s.Get(d, t);
}

void Log::Bool(bool b) { Str(b ? u"$TRUE" : u"$FALSE"); }
void Log::Int(int64_t i) { Str(RuduzedoStrings::IntToStr(i)); }
void Log::Real(double r, int frac) { Str(RuduzedoStrings::RealToStr(r, frac)); }
void Log::Set(uint32_t s) { Str(RuduzedoSets::SetToStr(s)); }

void Log::Str(std::u16string_view s) {
  for (char16_t c : s) Char(c);
}

void Log::Tab() { Char(u'\t'); }

}  // namespace VexohostUtil
