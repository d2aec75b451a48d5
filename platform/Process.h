#pragma once
// The running process: its command line, where its executable lies, starting another
// process of the program and asking the desktop to open a URL.
//
// Command line: "/PAR" followed by one argument gives the parameter text (the shell's
// quotes group it: praxoria /PAR "cmd Module.Cmd"); "/DEV" anywhere switches developer
// mode on; "--help" (or "-h") and "--version" ask for a text instead of a run. Any other
// argument, or "/PAR" with nothing after it, is a mistake of the caller: the program
// does not start. Texts are UTF-8 outside, UTF-16 here.

#include <string>
#include <string_view>
#include <vector>

namespace Process {

// What the command line asks for. A mistake wins over "--help", which wins over
// "--version".
enum class Request { run, help, version, mistake };

// Records the command line; called once by `main` before the modules start. Without it
// the parameter text is empty and developer mode is off.
Request Init(int argc, const char* const* argv);

// With `Request::mistake`: the first argument that was not understood, as given.
const std::string& Mistake();

// The text after "/PAR" (empty when there is none).
const std::u16string& ParamText();
// Whether "/DEV" was given.
bool Developer();

// The executable's file name without folder ("praxoria"), its folder (absolute, no
// trailing "/") and its full path. Found through /proc/self/exe, else from argv[0].
const std::u16string& AppName();
const std::u16string& AppFolder();
const std::u16string& ExePath();

// Splits a command-line text at blanks; double quotes group (and are removed).
std::vector<std::u16string> SplitCommandLine(std::u16string_view text);

// Starts a new process of this program with the given arguments and does not wait for
// it (nor leaves it behind as a zombie). Returns false when it could not be started.
bool StartSelf(const std::vector<std::u16string>& args);

// Gives the heap memory no longer in use back to the system. Reading the data file at
// start-up leaves much of the heap free, scattered between the objects kept.
void ReleaseFreeMemory();

// How `OpenUrl` reached the user.
enum class Opened { xdgOpen, browserVar, printed };
// Whether a graphical session is there to open a browser in ($DISPLAY or
// $WAYLAND_DISPLAY).
bool HasDesktop();
// Asks the desktop to open the URL: `xdg-open` when it is on the PATH and there is a
// desktop, else the command named by $BROWSER; where neither exists the line "Open <url> in your
// browser" goes to the standard output and the program goes on. Never waits for the browser.
// With `say` off that line is left out (the caller tells the user itself).
Opened OpenUrl(std::u16string_view url, bool say = true);

// UTF-8 <-> UTF-16 for the process edges (file names, arguments).
std::string ToUtf8(std::u16string_view s);
std::u16string FromUtf8(std::string_view s);

}  // namespace Process
