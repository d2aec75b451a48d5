#pragma once
// Where run-time traps are reported. The event loop (and anyone else that ends a
// command because of a trap) hands the trap to `Report`; the installed viewer decides
// what becomes of it (the start-up installs a report writer outside developer mode).
// Without a viewer the trap is written to the standard error.

#include <functional>

#include "base/core/Trap.h"

namespace TrapHook {

// Code given to C++ exceptions that are not traps (for example std::bad_alloc) when
// they reach a place that reports traps.
constexpr int codeForeign = 0;

using Viewer = std::function<void(const Ruduzedo::Trap& trap)>;

// Installs the viewer; an empty function restores the default (standard error).
void SetViewer(Viewer v);
// Hands the trap to the viewer. A viewer that throws is not allowed to end the program:
// its exception is written to the standard error and dropped.
void Report(const Ruduzedo::Trap& trap);
// Runs `f`; a trap or other exception escaping from it is reported. Returns whether `f`
// completed.
bool Guarded(const std::function<void()>& f);

}  // namespace TrapHook
