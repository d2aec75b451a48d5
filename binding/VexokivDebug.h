#pragma once
// The trap reporter of user mode: every trap becomes a text report in the folder
// "Traps" beside the program, named by the local date and time ("20240131-235959.txt",
// "-1", "-2" ... added when that name is taken), and a one-line notice on the error
// output. Before a report is written the folder is pruned: while its files add up to
// more than 16 MiB, the oldest is deleted.
//
// A report holds the trap's code and class, its message, the local time, the program,
// the values the trap site handed over ("Values:", one "name = value" line each) and
// the stack where the trap was made ("Stack:", one line per frame, innermost first:
// address, offset in the program file, and function, source file and line where the
// debug information has them; see platform/TrapStack.h). Local variables of the frames
// are not recorded: C++ keeps no description of them that a running program can read.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/core/RuduzedoDates.h"
#include "base/core/Trap.h"

namespace VexokivDebug {

constexpr std::u16string_view folder = u"Traps";
constexpr std::u16string_view extension = u".txt";
constexpr int64_t maxFolderBytes = 16 * 1024 * 1024;
// Names tried per second after the plain one, before the last is overwritten.
constexpr int maxSameSecond = 99;

// The failure class of a trap code: "precondition violated" for 20..59 and so on.
std::u16string_view TrapClass(int code);
// "YYYYMMDD-HHMMSS" of a stamp.
std::u16string ReportName(const RuduzedoDates::Stamp& local);
// Deletes the oldest files of the folder while their sizes add up to more than
// `maxBytes`. Needs a host file factory.
void Prune(std::u16string_view path, int64_t maxBytes);
// Writes the report of one trap; the name of the file ("Traps/...") or empty when no
// report could be written (no file factory or clock, or the file could not be created).
std::u16string Write(const Ruduzedo::Trap& trap);
// Installs the reporter as the trap viewer and makes traps carry their stack. A trap
// that cannot be written as a report goes to the standard error.
void Install();

}  // namespace VexokivDebug
