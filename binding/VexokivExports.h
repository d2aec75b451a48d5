#pragma once
// What configuration lines may reach in modules that do not register themselves with
// the platform (those below the bindings cannot):
// - the global log's level and halt flags ("RuduzedoLog.log.level 3",
//   "RuduzedoLog.log.errorHalt TRUE"), a new global log ("RuduzedoLog.log
//   RuduzedoLog.Log") and "RuduzedoLog.Clear";
// - the calendar records that variables may have (RuduzedoDates.Date, Time, Stamp);
// - "RudorovFiles.StartBaseLogFile", with an optional boolean argument (TRUE: a new file);
// - server control: "VexokivWebServer.ActionStart(addr, port, tryOtherPorts)",
//   "VexokivWebServer.ActionStop", "LogStart", "LogStop", "InvokeWebBrowser", the
//   variable "VexokivWebServer.profile" and, read-only, "addr" and "port".

namespace VexokivExports {

void Init();

}  // namespace VexokivExports
