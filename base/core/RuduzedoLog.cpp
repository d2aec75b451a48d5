/*
 * Keeps a levelled diagnostic log. Each Error, Warn, Info or Debug call that passes the log's
 * level (and, for Debug, the tag filter) goes through Write, which stores "prefix: msg" in a fixed
 * ring of strings, hands prefix and msg to every registered observer, and may then halt with the
 * level's code. index_ marks the newest ring slot, and Clear and Resize set it so that the next
 * Write lands after the newest kept entry. The module procedures forward to a global log that Init
 * creates on first use.
 */
#include "base/core/RuduzedoLog.h"

#include <algorithm>
#include <string>

#include "base/core/Trap.h"

namespace RuduzedoLog {

using namespace RuduzedoTypes;
using Ruduzedo::Pre;

LogPtr log;

namespace {

// The halt's trap text carries the message; characters outside ASCII become '?' (this
// module sits below the UTF-8 helpers).
std::string HaltText(std::u16string_view prefix, std::u16string_view msg) {
  std::string t;
  t.reserve(prefix.size() + 2 + msg.size());
  for (char16_t c : prefix) t.push_back(c < 128 ? static_cast<char>(c) : '?');
  t += ": ";
  for (char16_t c : msg) t.push_back(c < 128 ? static_cast<char>(c) : '?');
  return t;
}

std::u16string Tagged(std::u16string_view tag, std::u16string_view msg) {
  std::u16string t(tag);
  t += u' ';
  t += msg;
  return t;
}

// Empty entries are free filter slots and are skipped, so they never match every tag.
bool MatchesPrefix(const StrArr& prefixes, std::u16string_view tag) {
  for (const auto& p : prefixes) {
    if (!p.empty() && tag.substr(0, p.size()) == p) return true;
  }
  return false;
}

// Stores `s` in the first free slot of a tag filter list, growing it when full.
void FilterAdd(StrArr& arr, std::u16string_view s) {
  Pre(!s.empty(), 20);
  // SaAdd fails when no slot is free; the list then grows by filterStep, and the second add must
  // succeed (postcondition 60).
  if (SaAdd(arr, s)) return;
  arr = SaResize(arr, static_cast<int>(arr.size()) + filterStep);
  bool added = SaAdd(arr, s);
  Ruduzedo::Post(added, 60);
}

}  // namespace

namespace {

std::size_t RingLen(int msgLen) {
  // Checked here because msg_ is sized from this value in the constructor's initializer list, so a
  // directly constructed Log with a non-positive length traps before any ring exists.
  Pre(msgLen > 0, 20);
  return static_cast<std::size_t>(msgLen);
}

}  // namespace

Log::Log(int msgLen)
    : obs_(obsStep),
      dbgExclude_(filterStep),
      dbgInclude_(filterStep),
      index_(msgLen - 1),
      msg_(RingLen(msgLen)) {}

LogPtr New(int msgLen) {
  Pre(msgLen > 0, 20);
  return std::make_shared<Log>(msgLen);
}

void Log::Assert(bool ok, std::u16string_view msg) {
  if (!ok) Error(msg);
}

void Log::Clear() {
  SaClear(msg_);
  index_ = static_cast<int>(msg_.size()) - 1;
}

bool Log::DebugPasses(std::u16string_view tag) const {
  // A tag is dropped only when it matches an exclude prefix and no include prefix. For example,
  // with exclude "Net" and include "Net.Http", "Net.Http.Get" passes and "Net.Dns" does not.
  return !MatchesPrefix(dbgExclude_, tag) || MatchesPrefix(dbgInclude_, tag);
}

void Log::Debug(std::u16string_view tag, std::u16string_view msg) {
  Pre(!tag.empty(), 20);
  if (level < debug || !DebugPasses(tag)) return;
  std::u16string prefix = u"Debug ";
  prefix += tag;
  Write(prefix, msg);
  // The halt comes after Write, so the message is already in the ring and has been seen by the
  // observers.
  if (debugHalt) Ruduzedo::Halt(debugHaltCode, HaltText(prefix, msg));
}

void Log::DebugExclAdd(std::u16string_view tagPrefix) { FilterAdd(dbgExclude_, tagPrefix); }

void Log::DebugExclRemove(std::u16string_view tagPrefix) { SaRemove(dbgExclude_, tagPrefix); }

void Log::DebugExclRemoveAll() { SaClear(dbgExclude_); }

void Log::DebugInclAdd(std::u16string_view tagPrefix) { FilterAdd(dbgInclude_, tagPrefix); }

void Log::DebugInclRemove(std::u16string_view tagPrefix) { SaRemove(dbgInclude_, tagPrefix); }

void Log::DebugInclRemoveAll() { SaClear(dbgInclude_); }

void Log::Error(std::u16string_view msg) {
  if (level < error) return;
  Write(u"Error", msg);
  if (errorHalt) Ruduzedo::Halt(errorHaltCode, HaltText(u"Error", msg));
}

void Log::Info(std::u16string_view msg) {
  if (level < info) return;
  Write(u"Info", msg);
  if (infoHalt) Ruduzedo::Halt(infoHaltCode, HaltText(u"Info", msg));
}

void Log::ObsAdd(const ObserverPtr& o) {
  Pre(o != nullptr, 20);
  if (ArrAdd(obs_, o)) return;
  obs_ = ArrResize(obs_, static_cast<int>(obs_.size()) + obsStep);
  bool added = ArrAdd(obs_, o);
  Ruduzedo::Post(added, 60);
}

void Log::ObsRemove(const ObserverPtr& o) {
  Pre(o != nullptr, 20);
  ArrRemove(obs_, o);
}

void Log::Resize(int msgLen) {
  Pre(msgLen > 0, 20);
  const int oldLen = static_cast<int>(msg_.size());
  // Chronological order: the oldest entry is the one after the newest.
  StrArr chrono;
  chrono.reserve(msg_.size());
  // Example: a ring of 4 slots with index_ 1 is read as slots 2, 3, 0, 1, oldest first.
  for (int k = 1; k <= oldLen; ++k) chrono.push_back(std::move(msg_[(index_ + k) % oldLen]));
  StrArr ring(static_cast<std::size_t>(msgLen));
  const int keep = std::min(oldLen, msgLen);
  // Shrinking keeps the newest entries: going from 4 slots to 2, the last two in chronological
  // order move to slots 0 and 1.
  for (int k = 0; k < keep; ++k) ring[k] = std::move(chrono[oldLen - keep + k]);
  msg_ = std::move(ring);
  // Growing leaves the next Write at slot oldLen, just after the kept entries; shrinking makes the
  // next Write wrap to slot 0, overwriting the oldest kept entry.
  index_ = msgLen >= oldLen ? oldLen - 1 : msgLen - 1;
}

void Log::Warn(std::u16string_view msg) {
  if (level < warn) return;
  Write(u"Warning", msg);
  if (warnHalt) Ruduzedo::Halt(warnHaltCode, HaltText(u"Warning", msg));
}

void Log::Write(std::u16string_view prefix, std::u16string_view msg) {
  // Advancing before storing keeps index_ on the newest slot, and a full ring overwrites its
  // oldest entry.
  index_ = (index_ + 1) % static_cast<int>(msg_.size());
  std::u16string& slot = msg_[index_];
  slot.assign(prefix);
  slot += u": ";
  slot += msg;
  // A copy, so that an observer may add or remove observers while being updated.
  const AnyArr observers = obs_;
  for (const auto& a : observers) {
    // Nil entries are free slots of the observer array.
    if (a) static_cast<Observer&>(*a).Update(prefix, msg);
  }
}

void Log::Error(std::u16string_view tag, std::u16string_view msg) {
  // The level is checked here as well, so the tagged text is built only when it would be recorded;
  // Error then checks the level again.
  if (level >= error) Error(Tagged(tag, msg));
}

void Log::Warn(std::u16string_view tag, std::u16string_view msg) {
  if (level >= warn) Warn(Tagged(tag, msg));
}

void Log::Info(std::u16string_view tag, std::u16string_view msg) {
  if (level >= info) Info(Tagged(tag, msg));
}

void Init() {
  if (!log) log = New(globalRingLen);
}

namespace {

Log& Global() {
  Init();
  return *log;
}

}  // namespace

void Error(std::u16string_view msg) { Global().Error(msg); }
void Warn(std::u16string_view msg) { Global().Warn(msg); }
void Info(std::u16string_view msg) { Global().Info(msg); }
void Error(std::u16string_view tag, std::u16string_view msg) { Global().Error(tag, msg); }
void Warn(std::u16string_view tag, std::u16string_view msg) { Global().Warn(tag, msg); }
void Info(std::u16string_view tag, std::u16string_view msg) { Global().Info(tag, msg); }
void Debug(std::u16string_view tag, std::u16string_view msg) { Global().Debug(tag, msg); }
void Assert(bool ok, std::u16string_view msg) { Global().Assert(ok, msg); }
void Clear() { Global().Clear(); }

}  // namespace RuduzedoLog
