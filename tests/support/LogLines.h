#pragma once
// What the global log writes, one "<prefix>: <message>" a line, collected while watched.

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/RuduzedoLog.h"

class LogLines : public RuduzedoLog::Observer {
 public:
  std::vector<std::u16string> lines;
  void Update(std::u16string_view prefix, std::u16string_view msg) override {
    lines.push_back(std::u16string(prefix) + u": " + std::u16string(msg));
  }
  // The lines that hold `part`.
  int Count(std::u16string_view part) const {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
      return l.find(part) != std::u16string::npos;
    }));
  }
  bool Has(std::u16string_view part) const { return Count(part) > 0; }

  // Watches the global log at its most detailed level.
  static std::shared_ptr<LogLines> Watch() {
    auto w = std::make_shared<LogLines>();
    RuduzedoLog::log->level = RuduzedoLog::debug;
    RuduzedoLog::log->ObsAdd(w);
    return w;
  }
  // Stops watching and silences the global log again.
  static void Unwatch(const std::shared_ptr<LogLines>& w) {
    RuduzedoLog::log->ObsRemove(w);
    RuduzedoLog::log->level = RuduzedoLog::none;
  }
};
