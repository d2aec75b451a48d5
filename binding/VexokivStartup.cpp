/*
 * Runs the program's start-up from configuration files. Start binds the host services and
 * schedules Action, whose Do reads the /PAR parameter and runs ConfigStd or the cmd or batch file
 * sequences through Config. Config reads key/value lines and hands each one to Do, which calls a
 * command or assigns a variable through VexokivMeta. A config line can call Config again, so depth
 * and runStopped are shared across nested calls. A failure passed to StopRun sets runStopped,
 * which ends every open Config loop and makes each Config return false.
 */
#include "binding/VexokivStartup.h"

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "binding/VexokivConfig.h"
#include "binding/VexokivHostFiles.h"
#include "binding/VexokivHostNet.h"
#include "binding/VexokivHostReflect.h"
#include "binding/VexokivHostUtil.h"
#include "binding/VexokivMeta.h"
#include "host/VexohostFiles.h"
#include "host/VexohostNet.h"
#include "host/VexohostReflect.h"
#include "host/VexohostUtil.h"
#include "platform/Commands.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/TrapHook.h"
#include "std/RudorovFiles.h"

namespace VexokivStartup {

// Set once Start has scheduled the action; Init clears it again.
bool started = false;

namespace {

using std::u16string;
using std::u16string_view;

int depth = 0;            // nesting of Config calls
bool runStopped = false;  // a failure ended the current run: every open file stops

// Counts one level of nesting for as long as it lives (a trap in a line unwinds it).
struct DepthGuard {
  DepthGuard() { ++depth; }
  ~DepthGuard() { --depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

u16string_view Trim(u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool StartsWith(u16string_view s, u16string_view word) { return s.substr(0, word.size()) == word; }

u16string Cat(std::initializer_list<u16string_view> parts) {
  u16string s;
  for (u16string_view p : parts) s.append(p);
  return s;
}

void LogError(const u16string& msg) { RuduzedoLog::Error(msg); }

std::string Utf8(u16string_view s) { return RuduzedoStrings::ToUtf8(s); }

// A failure that stops the run. It is an invariant violation of the start-up: `code` is
// the conversion's failure code, `failString` for a text too long for its capacity
// (a key, a value, the /PAR text), the first invariant code for nesting. It is shown
// on the error output, handed to the trap reporter with `values`, then logged (which
// halts in developer mode). The run ends by its result, not by unwinding, so that the
// files still open are left in order.
void StopRun(const u16string& msg, int code, Ruduzedo::TrapValues values) {
  // Set first, so every Config loop still running stops after its current line.
  runStopped = true;
  if (VexohostUtil::err != nullptr) {
    VexohostUtil::err->Str(u"Error: ");
    VexohostUtil::err->Str(msg);
    VexohostUtil::err->Ln();
  }
  TrapHook::Report(Ruduzedo::Trap(code, Utf8(msg), std::move(values)));
  LogError(msg);
}

void CallCommand(u16string_view key) {
  // A failing command is only logged; unlike a failed assignment, it does not stop the run.
  if (Commands::Call(key) == Registry::resOk) return;
  LogError(Cat({u"VexokivStartup.Config cmd ", key, u" failed"}));
}

// Returns false only after StopRun, so the caller's run ends; the item's type name is reported
// along with the key and the value.
bool Assign(const Registry::Item& item, u16string_view key, u16string_view val) {
  int res = VexokivMeta::PutVal(item, val);
  if (res == VexokivMeta::resOk) return true;
  StopRun(Cat({u"VexokivStartup.Config var ", key, u" value ", val, u" does not convert (",
               RuduzedoStrings::IntToStr(res), u"); the rest of the start-up is skipped"}),
          res, {{"key", Utf8(key)}, {"value", Utf8(val)}, {"type", Utf8(item.TypeName())}});
  return false;
}

bool IsExportedVar(const Registry::Item& it) {
  return it.Valid() && it.kind == Registry::Kind::variable &&
         it.vis == Registry::Visibility::exported;
}

// A plain qualident: a command or a variable.
bool DoQualident(u16string_view key, u16string_view val) {
  Registry::Item it = Registry::Lookup(key);
  // A procedure is called whatever the value is; the value is used only for variables.
  if (it.kind == Registry::Kind::procedure) {
    CallCommand(key);
    return true;
  }
  if (IsExportedVar(it)) return Assign(it, key, val);
  // A variable that is not exported and an unknown key are both logged and skipped; both return
  // true and the run goes on.
  if (it.kind == Registry::Kind::variable) {
    LogError(Cat({u"VexokivStartup.Config var ", key, u" not exported"}));
    return true;
  }
  LogError(Cat({u"VexokivStartup.Config key ", key, u" not var or cmd"}));
  return true;
}

// A designator path into a variable: "Module.var.field", "Module.var[2]".
bool DoDesignator(u16string_view key, u16string_view val) {
  Registry::Item it = Registry::Lookup(key);
  if (IsExportedVar(it)) return Assign(it, key, val);
  LogError(Cat({u"VexokivStartup.Config var ", key, u" not valid / var / exported"}));
  return true;
}

// The log window: the global log's messages on the standard output.
class Window : public RuduzedoLog::Observer {
 public:
  void Update(u16string_view prefix, u16string_view msg) override {
    if (VexohostUtil::out == nullptr) return;
    VexohostUtil::out->Str(prefix);
    VexohostUtil::out->Str(u": ");
    VexohostUtil::out->Str(msg);
    VexohostUtil::out->Ln();
  }
};

std::shared_ptr<Window> window;

int CmdConfig(const std::vector<u16string>& args) {
  // Exactly one argument: the file name.
  if (args.size() != 1) return Registry::resArgs;
  Config(args[0]);
  return Registry::resOk;
}

int CmdCallAsync(const std::vector<u16string>& args) {
  // One or two arguments: the non-empty /PAR text and optional options for the new process.
  if (args.empty() || args.size() > 2 || args[0].empty()) return Registry::resArgs;
  return CallAsync(args[0], args.size() > 1 ? u16string_view(args[1]) : u"") ? Registry::resOk
                                                                             : Registry::resArgs;
}

}  // namespace

void Init() {
  static bool done = false;
  // Every call resets started and, in developer mode, sets the log to warnings with halting on
  // errors; only the command registration below happens once.
  started = false;
  if (VexokivConfig::developer) {
    if (RuduzedoLog::log == nullptr) RuduzedoLog::Init();
    RuduzedoLog::log->level = RuduzedoLog::warn;
    RuduzedoLog::log->errorHalt = true;
  }
  if (done) return;
  done = true;
  Registry::Command(u"VexokivStartup.Start", Start);
  Registry::Command(u"VexokivStartup.BindHost", BindHost);
  Registry::Command(u"VexokivStartup.ConfigStd", [] { ConfigStd(); });
  Registry::CommandArgs(u"VexokivStartup.Config", CmdConfig);
  Registry::CommandArgs(u"VexokivStartup.CallAsync", CmdCallAsync);
}

void Start() {
  if (started) return;
  // Binding comes first so that Action::Do finds the file factory Config needs; without it Config
  // returns at once.
  BindHost();
  EventLoop::Schedule(std::make_shared<Action>(), 0);
  started = true;
}

void BindHost() {
  // Only absent services are installed, so services set earlier, as in tests, are kept.
  if (VexohostFiles::factory == nullptr) VexohostFiles::Set(VexokivHostFiles::New());
  if (VexohostNet::factory == nullptr) VexohostNet::Set(VexokivHostNet::New());
  if (VexohostReflect::factory == nullptr) VexohostReflect::Set(VexokivHostReflect::New());
  if (VexohostUtil::clock == nullptr) VexohostUtil::SetClock(VexokivHostUtil::ClockNew());
  if (VexohostUtil::out == nullptr) VexohostUtil::SetLogOut(VexokivHostUtil::LogNew(stdout));
  if (VexohostUtil::err == nullptr) VexohostUtil::SetLogErr(VexokivHostUtil::LogNew(stderr));
}

bool ConfigStd() {
  // Short-circuits: once a file stops the run, the later files are not read.
  return Config(u"ConfigPre.txt") && Config(u"Config.txt") && Config(u"ConfigPost.txt");
}

bool Config(u16string_view pathAndName) {
  // Only the outermost call clears the flag, so a nested call still sees a stop caused by an
  // earlier sibling.
  if (depth == 0) runStopped = false;
  // A missing file or a missing file service is not an error; the call just reports the run's
  // current state.
  if (pathAndName.empty() || VexohostFiles::factory == nullptr) return !runStopped;
  if (!VexohostFiles::factory->FileExists(pathAndName)) return !runStopped;
  // Checked before reading: once maxConfigDepth files are open, the next nested Config stops the
  // run.
  if (depth >= maxConfigDepth) {
    StopRun(Cat({u"VexokivStartup.Config ", pathAndName,
                 u" nested too deep; the rest of the start-up is skipped"}),
            Ruduzedo::trapInvFirst,
            {{"file", Utf8(pathAndName)}, {"depth", std::to_string(depth)}});
    return false;
  }
  RudorovFiles::Config cfg;
  if (cfg.Read(pathAndName) == RudorovFiles::ReadResult::tooLong) {
    StopRun(Cat({u"VexokivStartup.Config ", pathAndName,
                 u" has a key or value that is too long; the rest of the start-up is skipped"}),
            VexokivMeta::failString,
            {{"file", Utf8(pathAndName)},
             {"key capacity", std::to_string(RudorovFiles::keyMaxLen)},
             {"value capacity", std::to_string(RudorovFiles::valMaxLen)}});
    return false;
  }
  // Depth counts only from here, so files refused above do not raise it; the guard also lowers it
  // again if a line traps.
  DepthGuard nested;
  // The loop also checks runStopped, so a failure in a nested file ends this file after that line.
  for (int i = 0, n = cfg.Len(); i < n && !runStopped; ++i) Do(cfg.key[i], cfg.val[i]);
  return !runStopped;
}

bool Do(u16string_view key, u16string_view val) {
  std::size_t dot = key.find(u'.');
  if (dot == u16string_view::npos) {
    LogError(Cat({u"VexokivStartup.Config key ", key, u" no qualident"}));
    return true;
  }
  // The first of ( ; . [ after the module's dot decides the case. "M.Cmd" is a qualident;
  // "M.Cmd(1)" and "M.Cmd;" are command calls; "M.rec.f" and "M.arr[2]" are designators.
  std::size_t stop = key.find_first_of(u"(;.[", dot + 1);
  if (stop == u16string_view::npos) return DoQualident(key, val);
  if (key[stop] == u'(' || key[stop] == u';') {
    CallCommand(key);
    return true;
  }
  return DoDesignator(key, val);
}

bool CallAsync(u16string_view par, u16string_view opts) {
  Ruduzedo::Pre(!par.empty(), 20);
  // The options come first, and /PAR and its text come last as two separate arguments.
  std::vector<u16string> args = Process::SplitCommandLine(opts);
  args.emplace_back(u"/PAR");
  args.emplace_back(par);
  return Process::StartSelf(args);
}

void Action::Do() {
  const u16string& par = Process::ParamText();
  // Checked before anything else runs, so an overlong parameter reaches no configuration file.
  if (par.size() > parMaxLen) {
    StopRun(u"VexokivStartup.Action.Do the /PAR text is longer than 255 characters",
            VexokivMeta::failString,
            {{"length", std::to_string(par.size())}, {"capacity", std::to_string(parMaxLen)}});
    return;
  }
  if (par.empty()) {
    ConfigStd();
    Process::ReleaseFreeMemory();
    return;
  }
  // A "cmd" parameter runs CmdPre.txt, the command, then CmdPost.txt. A stop in CmdPre.txt skips
  // the command; a failed command is only logged, and CmdPost.txt still runs.
  if (StartsWith(par, u"cmd")) {
    u16string_view arg = Trim(u16string_view(par).substr(3));
    if (!arg.empty()) {
      if (!Config(u"CmdPre.txt")) return;
      if (Commands::Call(arg) != Registry::resOk)
        LogError(Cat({u"VexokivStartup.Action.Do cmd ", arg, u" failed"}));
      if (!Config(u"CmdPost.txt")) return;
    }
  }
  if (StartsWith(par, u"batch")) {
    u16string_view arg = Trim(u16string_view(par).substr(5));
    if (!arg.empty()) {
      // The batch file runs only if BatchPre.txt did not stop the run, and BatchPost.txt runs only
      // if the batch file did not.
      if (Config(u"BatchPre.txt") && Config(arg)) Config(u"BatchPost.txt");
    }
  }
}

void LogWindowOpen() {
  // Opened only once; the log is created first if nothing has made it yet.
  if (window != nullptr) return;
  if (RuduzedoLog::log == nullptr) RuduzedoLog::Init();
  window = std::make_shared<Window>();
  RuduzedoLog::log->ObsAdd(window);
}

}  // namespace VexokivStartup
