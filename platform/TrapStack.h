#pragma once
// The stack of a trap. `Capture` takes the return addresses where a trap is made (cheap:
// no names are looked up); `Describe` turns them into text when a report is written.
// Names, source files and lines come from the program's own debug information through
// Boost.Stacktrace over libbacktrace; a program whose debug information was stripped
// still gets one line per frame with the address and its offset in the program file
// ("praxoria+0x4f2a1"), which addr2line resolves against the unstripped build.

#include <string>
#include <vector>

#include "base/core/Trap.h"

namespace TrapStack {

// Frames kept per trap; deeper ones are left out.
constexpr int maxFrames = 64;

// The current stack, innermost first, starting with the caller of `Capture`.
Ruduzedo::Frames Capture();
// One line per frame:
//   "#3 0x000055d0c0a1b2c3 praxoria+0x1b2c3 in Module::Proc(int) at /src/x.cpp:42"
// with " in ..." and " at ..." only where the debug information has them.
std::vector<std::string> Describe(const Ruduzedo::Frames& frames);
// Makes every trap made from now on carry its stack.
void Install();

}  // namespace TrapStack
