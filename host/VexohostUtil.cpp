/*
 * Holds the clock and log globals and the default Clock and Log methods. These derive dates, times
 * and formatted text from the few pure virtual methods that an implementation supplies.
 */
#include "host/VexohostUtil.h"

#include <type_traits>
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

using RuduzedoDates::Date;
using RuduzedoDates::Time;

namespace {

// The date or the time of day of a stamp read with `read` (local or UTC).
template <class Part>
Part ReadPart(Clock& c, void (Clock::*read)(RuduzedoDates::Stamp&)) {
  // Date and time come from one stamp per call. LocalDate and LocalTime each read the clock
  // separately, so a pair of calls around midnight may not match.
  RuduzedoDates::Stamp s;
  (c.*read)(s);
  Date d;
  Time t;
  s.Get(d, t);
  if constexpr (std::is_same_v<Part, Date>) {
    return d;
  } else {
    return t;
  }
}

}  // namespace

void Clock::LocalDate(Date& d) { d = ReadPart<Date>(*this, &Clock::Local); }
void Clock::LocalTime(Time& t) { t = ReadPart<Time>(*this, &Clock::Local); }
void Clock::UtcDate(Date& d) { d = ReadPart<Date>(*this, &Clock::Utc); }
void Clock::UtcTime(Time& t) { t = ReadPart<Time>(*this, &Clock::Utc); }

// Every formatted value goes through Str, so an implementation that overrides Str for speed speeds
// these as well.
void Log::Bool(bool b) { Str(b ? u"$TRUE" : u"$FALSE"); }
void Log::Int(int64_t i) { Str(RuduzedoStrings::IntToStr(i)); }
void Log::Real(double r, int frac) { Str(RuduzedoStrings::RealToStr(r, frac)); }
void Log::Set(uint32_t s) { Str(RuduzedoSets::SetToStr(s)); }

// The default passes each UTF-16 unit to Char, so a surrogate pair arrives as two calls.
void Log::Str(std::u16string_view s) {
  for (char16_t c : s) Char(c);
}

void Log::Tab() { Char(u'\t'); }

}  // namespace VexohostUtil
