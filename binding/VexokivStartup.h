#pragma once
// The program's start: binds the host services, then runs once, from the event loop,
// what the command line asks for:
//   no /PAR text          "ConfigPre.txt", "Config.txt", "ConfigPost.txt"
//   /PAR "cmd Module.Cmd"  "CmdPre.txt", the command, "CmdPost.txt"
//   /PAR "batch file.txt"  "BatchPre.txt", file.txt, "BatchPost.txt"
//   any other text         nothing
// Each file holds "key value" lines (see RudorovFiles.h). A key names a command (the
// value is ignored), a command with arguments or a sequence ("Module.Cmd('a', 2)",
// "M.A; M.B"), or an exported variable, a field or an array element to assign the
// value to ("Module.flag TRUE", "RuduzedoLog.log.level 3", "Module.x[3] 7").
//
// Bad lines (no qualident, unknown names, hidden variables, failing commands) go to the
// global log's errors and the next line runs. A value that does not convert, a key or
// value that is too long, or files nested too deep stop the rest of the run: each is an
// invariant violation (with the conversion's failure code, 106 for a text too long),
// handed to the trap reporter with the line's values, and its message goes to the
// error output and the log. Missing files are skipped silently.

#include <cstddef>
#include <string_view>

#include "platform/EventLoop.h"

namespace VexokivStartup {

// Capacity of the /PAR text; a longer one runs nothing.
constexpr std::size_t parMaxLen = 255;
// Configuration files that run commands that read configuration files: beyond this
// depth the run stops (a file that includes itself would otherwise never end).
constexpr int maxConfigDepth = 8;

// Whether `Start` has run.
extern bool started;

// The one-shot start-up step.
class Action : public EventLoop::Action {
 public:
  void Do() override;
};

// Registers the module's commands; in developer mode raises the global log to
// warnings with errors halting. Needs VexokivConfig.Init first.
void Init();

// The first call binds the host services and schedules the start-up action to run as
// soon as possible; later calls do nothing.
void Start();
// Installs the default binding of each host service that is still unset: files,
// network, reflection, clock, standard output, error output. SQL drivers are left alone.
void BindHost();
// Config on "ConfigPre.txt", "Config.txt" and "ConfigPost.txt" while the run goes on.
bool ConfigStd();
// Runs the lines of a configuration file, if the name is not empty and the file exists.
// Returns false when the run must stop.
bool Config(std::u16string_view pathAndName);
// Runs one configuration line. Returns false when the run must stop.
bool Do(std::u16string_view key, std::u16string_view val);
// Starts another process of the program with the options `opts` and the parameter text
// `par`; does not wait for it. False when it could not be started. Pre: par not
// empty (20).
bool CallAsync(std::u16string_view par, std::u16string_view opts);

// The terminal as the log window: every message of the global log goes to the standard
// output as "prefix: message". Opening it again does nothing.
void LogWindowOpen();

}  // namespace VexokivStartup
