/*
 * Supplies the host clock and the terminal log sinks. Local and Utc share StampNow and differ only
 * in the function that splits the time; Ticks comes from the event loop. TerminalLog gathers
 * UTF-16 text in line_ and writes it to its C stream as UTF-8 at each line end, or once the buffer
 * reaches maxLineBuffer.
 */
#include "binding/VexokivHostUtil.h"

#include <sys/time.h>

#include <ctime>
#include <string>

#include "platform/EventLoop.h"
#include "platform/Process.h"

namespace VexokivHostUtil {

namespace {

// A text longer than this is written out without waiting for the end of its line.
constexpr std::size_t maxLineBuffer = 4096;

// The current time, split into calendar fields by `split` (localtime_r or gmtime_r).
void StampNow(std::tm* (*split)(const time_t*, std::tm*), RuduzedoDates::Stamp& s) {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm tm{};
  split(&tv.tv_sec, &tm);
  // Year and month are shifted from tm's 1900-based and 0-based counts. A leap second 60 is
  // clamped to 59, and 123456 microseconds become 123 milliseconds.
  s = RuduzedoDates::Stamp{tm.tm_year + 1900,
                           tm.tm_mon + 1,
                           tm.tm_mday,
                           tm.tm_hour,
                           tm.tm_min,
                           tm.tm_sec > 59 ? 59 : tm.tm_sec,
                           static_cast<int32_t>(tv.tv_usec / 1000)};
}

class SystemClock : public VexohostUtil::Clock {
 public:
  void Local(RuduzedoDates::Stamp& s) override { StampNow(localtime_r, s); }
  int64_t Ticks() override { return EventLoop::Ticks(); }
  void Utc(RuduzedoDates::Stamp& s) override { StampNow(gmtime_r, s); }
};

class TerminalLog : public VexohostUtil::Log {
 public:
  explicit TerminalLog(std::FILE* f) : f_(f) {}
  // Writes out whatever is still buffered, so a last unfinished line is not lost.
  ~TerminalLog() override { WriteOut(); }

  void Char(char16_t ch) override {
    line_.push_back(ch);
    if (line_.size() >= maxLineBuffer) WriteOut();
  }
  void Str(std::u16string_view s) override {
    line_.append(s);
    if (line_.size() >= maxLineBuffer) WriteOut();
  }
  void Ln() override {
    line_.push_back(u'\n');
    WriteOut();
    std::fflush(f_);
  }

 private:
  void WriteOut() {
    if (line_.empty()) return;
    // A high surrogate at the end waits for its partner.
    std::size_t n = line_.size();
    // This holds only below the limit: a full buffer is written even when it ends in a high
    // surrogate. For "a" followed by U+D83D, n becomes 1 and the surrogate stays in line_.
    if (line_.back() >= 0xD800 && line_.back() <= 0xDBFF && n < maxLineBuffer) --n;
    std::string bytes = Process::ToUtf8(std::u16string_view(line_).substr(0, n));
    std::fwrite(bytes.data(), 1, bytes.size(), f_);
    line_.erase(0, n);
  }

  std::FILE* f_;
  std::u16string line_;
};

}  // namespace

VexohostUtil::ClockPtr ClockNew() { return std::make_shared<SystemClock>(); }

VexohostUtil::LogPtr LogNew(std::FILE* stream) { return std::make_shared<TerminalLog>(stream); }

}  // namespace VexokivHostUtil
