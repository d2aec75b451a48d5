#pragma once
// The host's clock and its two text outputs (the log window: standard and error output).
// Both are optional services: clients test the globals for nil before use.

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/core/RuduzedoDates.h"

namespace VexohostUtil {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void Local(RuduzedoDates::Stamp& s) = 0;  // a valid stamp of the local time
  virtual void LocalDate(RuduzedoDates::Date& d);
  virtual void LocalTime(RuduzedoDates::Time& t);
  virtual int64_t Ticks() = 0;  // milliseconds of a monotonic counter
  virtual void Utc(RuduzedoDates::Stamp& s) = 0;
  virtual void UtcDate(RuduzedoDates::Date& d);
  virtual void UtcTime(RuduzedoDates::Time& t);
};
using ClockPtr = std::shared_ptr<Clock>;

// A text sink. `Char` and `Ln` are what an implementation must supply; the rest are
// built on `Str` and `Char` (`Str` may be overridden for speed).
class Log {
 public:
  virtual ~Log() = default;
  virtual void Bool(bool b);  // "$TRUE" / "$FALSE"
  virtual void Char(char16_t ch) = 0;
  virtual void Int(int64_t i);
  virtual void Ln() = 0;
  virtual void Real(double r, int frac);
  virtual void Set(uint32_t s);  // "{0,2..5}"
  virtual void Str(std::u16string_view s);
  virtual void Tab();
};
using LogPtr = std::shared_ptr<Log>;

extern ClockPtr clock;
extern LogPtr out;  // standard log output
extern LogPtr err;  // error log output
void SetClock(ClockPtr c);
void SetLogOut(LogPtr l);
void SetLogErr(LogPtr l);

}  // namespace VexohostUtil
