/*
 * Registers with the platform's Registry the records, variables and commands that configuration
 * lines use to reach the global log, the calendar records, the base log file and the web server.
 * `Init` runs each group of registrations once and ignores later calls. Commands that take
 * arguments go through local wrappers: each checks the argument count and that each text parses,
 * returning `Registry::resArgs` without acting when one does not, and `Registry::resOk` after
 * calling through.
 */
#include "binding/VexokivExports.h"

#include <string>
#include <vector>

#include "base/core/RuduzedoDates.h"
#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "binding/VexokivWebServer.h"
#include "platform/Registry.h"
#include "std/RudorovFiles.h"

namespace VexokivExports {

namespace {

void LogExports() {
  using RuduzedoLog::Log;
  // The `Creatable` factory builds each new log with `RuduzedoLog::globalRingLen`, so a
  // replacement log gets the same ring length as the global one.
  Registry::Record<Log>(u"RuduzedoLog.Log")
      .Field(u"level", &Log::level)
      .Field(u"errorHalt", &Log::errorHalt)
      .Field(u"warnHalt", &Log::warnHalt)
      .Field(u"infoHalt", &Log::infoHalt)
      .Field(u"debugHalt", &Log::debugHalt)
      // "RuduzedoLog.log RuduzedoLog.Log" puts a new log in place of the global one.
      .Creatable(+[] { return RuduzedoLog::New(RuduzedoLog::globalRingLen); });
  // Exported so that its fields are: a selection is no more visible than its path.
  Registry::Variable(u"RuduzedoLog.log", &RuduzedoLog::log);
  Registry::Command(u"RuduzedoLog.Clear", [] { RuduzedoLog::Clear(); });
}

void DateExports() {
  using RuduzedoDates::Date;
  using RuduzedoDates::Stamp;
  using RuduzedoDates::Time;
  Registry::Record<Date>(u"RuduzedoDates.Date")
      .Field(u"year", &Date::year)
      .Field(u"month", &Date::month)
      .Field(u"day", &Date::day)
      .Creatable();
  Registry::Record<Time>(u"RuduzedoDates.Time")
      .Field(u"hour", &Time::hour)
      .Field(u"minute", &Time::minute)
      .Field(u"second", &Time::second)
      .Creatable();
  Registry::Record<Stamp>(u"RuduzedoDates.Stamp")
      .Field(u"year", &Stamp::year)
      .Field(u"month", &Stamp::month)
      .Field(u"day", &Stamp::day)
      .Field(u"hour", &Stamp::hour)
      .Field(u"minute", &Stamp::minute)
      .Field(u"second", &Stamp::second)
      .Field(u"msec", &Stamp::msec)
      .Creatable();
}

// Takes zero or one argument. With none, the base log file starts with `newFile` false. Two or
// more arguments, or one that `BoolValid` rejects, give `resArgs`, and nothing is started.
int StartBaseLogFile(const std::vector<std::u16string>& args) {
  if (args.size() > 1) return Registry::resArgs;
  bool newFile = false;
  if (args.size() == 1) {
    if (!RuduzedoStrings::BoolValid(args[0])) return Registry::resArgs;
    newFile = RuduzedoStrings::Bool(args[0]);
  }
  RudorovFiles::StartBaseLogFile(newFile);
  return Registry::resOk;
}

// Needs exactly three arguments. The address text is passed unchanged, and the other two must pass
// `IntValid` before `Int` converts them. If the third argument is not an integer, the result is
// `resArgs` and the server is not touched.
int ActionStart(const std::vector<std::u16string>& args) {
  if (args.size() != 3) return Registry::resArgs;
  if (!RuduzedoStrings::IntValid(args[1]) || !RuduzedoStrings::IntValid(args[2]))
    return Registry::resArgs;
  VexokivWebServer::ActionStart(args[0], RuduzedoStrings::Int(args[1]),
                                RuduzedoStrings::Int(args[2]));
  return Registry::resOk;
}

void WebServerExports() {
  using Registry::Visibility;
  Registry::CommandArgs(u"VexokivWebServer.ActionStart", ActionStart);
  Registry::Command(u"VexokivWebServer.ActionStop", VexokivWebServer::ActionStop);
  Registry::Command(u"VexokivWebServer.LogStart", VexokivWebServer::LogStart);
  Registry::Command(u"VexokivWebServer.LogStop", VexokivWebServer::LogStop);
  Registry::Command(u"VexokivWebServer.InvokeWebBrowser", VexokivWebServer::InvokeWebBrowser);
  Registry::Variable(u"VexokivWebServer.profile", &VexokivWebServer::profile);
  // The configuration names the address here; the server listens on it (and writes it
  // back) at its start.
  Registry::Variable(u"VexokivWebServer.addr", &VexokivWebServer::addr);
  // The port is registered `readOnly`, so lines can read it but not assign it; `addr` and `hosts`
  // are registered writable.
  Registry::Variable(u"VexokivWebServer.port", &VexokivWebServer::port, Visibility::readOnly);
  Registry::Variable(u"VexokivWebServer.hosts", &VexokivWebServer::hosts);
}

}  // namespace

void Init() {
  // The flag is set before any group runs, so a second call returns at once and no name is
  // registered twice.
  static bool done = false;
  if (done) return;
  done = true;
  LogExports();
  DateExports();
  // This command has no group of its own; its wrapper validates the optional boolean.
  Registry::CommandArgs(u"RudorovFiles.StartBaseLogFile", StartBaseLogFile);
  WebServerExports();
}

}  // namespace VexokivExports
