#pragma once
// The program's diagnostic log: a levelled message sink with a ring of recent
// messages, a debug-tag filter, observers and optional halts (traps 11..14).
// Single-threaded: every writer runs on the event-loop thread.

#include <memory>
#include <string>
#include <string_view>

#include "base/core/RuduzedoTypes.h"

namespace RuduzedoLog {

// Levels: a message is recorded when the log's level is at least the message's level.
constexpr int none = 0, error = 1, warn = 2, info = 3, debug = 4;

// Halt codes of the levels.
constexpr int errorHaltCode = 11, warnHaltCode = 12, infoHaltCode = 13, debugHaltCode = 14;

constexpr int globalRingLen = 1024;
constexpr int obsStep = 4;      // observer list starts with and grows by this
constexpr int filterStep = 16;  // tag filter lists start with and grow by this

// Receives every message at the moment it is written. An observer that refers back to
// its log must hold that reference weakly or raw (the log owns its observers).
class Observer : public RuduzedoTypes::Any {
 public:
  virtual void Update(std::u16string_view prefix, std::u16string_view msg) = 0;
};
using ObserverPtr = std::shared_ptr<Observer>;

class Log {
 public:
  explicit Log(int msgLen);  // use New

  // Exported fields.
  int level = none;
  bool errorHalt = false, warnHalt = false, infoHalt = false, debugHalt = false;

  // Read-only views of the internal state.
  const RuduzedoTypes::AnyArr& obs() const { return obs_; }  // of Observer, nil = free
  const RuduzedoTypes::StrArr& dbgExclude() const { return dbgExclude_; }
  const RuduzedoTypes::StrArr& dbgInclude() const { return dbgInclude_; }
  int index() const { return index_; }                       // slot of the newest message in msg()
  const RuduzedoTypes::StrArr& msg() const { return msg_; }  // ring of "prefix: msg"

  void Assert(bool ok, std::u16string_view msg);
  void Clear();
  void Debug(std::u16string_view tag, std::u16string_view msg);  // pre: tag not empty (20)
  void DebugExclAdd(std::u16string_view tagPrefix);              // pre: not empty (20), same below
  void DebugExclRemove(std::u16string_view tagPrefix);
  void DebugExclRemoveAll();
  void DebugInclAdd(std::u16string_view tagPrefix);
  void DebugInclRemove(std::u16string_view tagPrefix);
  void DebugInclRemoveAll();
  void Error(std::u16string_view msg);
  void Info(std::u16string_view msg);
  void ObsAdd(const ObserverPtr& o);     // pre: o not nil (20)
  void ObsRemove(const ObserverPtr& o);  // pre: o not nil (20)
  void Resize(int msgLen);               // pre: msgLen > 0 (20)
  void Warn(std::u16string_view msg);
  void Write(std::u16string_view prefix, std::u16string_view msg);

  // Tagged forms: the message text is tag + " " + msg, the house style for
  // "Module.Procedure what happened".
  void Error(std::u16string_view tag, std::u16string_view msg);
  void Warn(std::u16string_view tag, std::u16string_view msg);
  void Info(std::u16string_view tag, std::u16string_view msg);

  // Whether a debug message with this tag passes the include/exclude filter.
  bool DebugPasses(std::u16string_view tag) const;

 private:
  RuduzedoTypes::AnyArr obs_;
  RuduzedoTypes::StrArr dbgExclude_, dbgInclude_;
  int index_;
  RuduzedoTypes::StrArr msg_;
};
using LogPtr = std::shared_ptr<Log>;

LogPtr New(int msgLen);  // pre: msgLen > 0 (20)

// The program's log (ring of 1024 messages, level none). It is created by Init(); the
// module procedures below create it on first use, so code may log before Init ran.
extern LogPtr log;
void Init();

// The module procedures act on the global log.
void Error(std::u16string_view msg);
void Warn(std::u16string_view msg);
void Info(std::u16string_view msg);
void Error(std::u16string_view tag, std::u16string_view msg);
void Warn(std::u16string_view tag, std::u16string_view msg);
void Info(std::u16string_view tag, std::u16string_view msg);
void Debug(std::u16string_view tag, std::u16string_view msg);
void Assert(bool ok, std::u16string_view msg);
void Clear();

}  // namespace RuduzedoLog
