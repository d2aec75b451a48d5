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

namespace {

// Reads the clock with `read` (local or UTC) and splits the stamp.
void ReadSplit(Clock& c, void (Clock::*read)(RuduzedoDates::Stamp&), RuduzedoDates::Date& d,
               RuduzedoDates::Time& t) {
  RuduzedoDates::Stamp s;
  (c.*read)(s);
  s.Get(d, t);
}

}  // namespace

void Clock::LocalDate(RuduzedoDates::Date& d) {
  RuduzedoDates::Time t;
  ReadSplit(*this, &Clock::Local, d, t);
}

void Clock::LocalTime(RuduzedoDates::Time& t) {
  RuduzedoDates::Date d;
  ReadSplit(*this, &Clock::Local, d, t);
}

void Clock::UtcDate(RuduzedoDates::Date& d) {
  RuduzedoDates::Time t;
  ReadSplit(*this, &Clock::Utc, d, t);
}

void Clock::UtcTime(RuduzedoDates::Time& t) {
  RuduzedoDates::Date d;
  ReadSplit(*this, &Clock::Utc, d, t);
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
