/*
 * Sends traps to one installed viewer, or to standard error when none is set; Guarded runs a
 * function and turns any escaping trap or std::exception into such a report.
 */
#include "platform/TrapHook.h"

#include <cstdio>
#include <exception>
#include <string>
#include <utility>

namespace TrapHook {

namespace {

Viewer viewer;

void WriteDefault(const Ruduzedo::Trap& trap) {
  std::fprintf(stderr, "Trap %d: %s\n", trap.Code(), trap.what());
  std::fflush(stderr);
}

}  // namespace

void SetViewer(Viewer v) { viewer = std::move(v); }

void Report(const Ruduzedo::Trap& trap) {
  if (!viewer) {
    WriteDefault(trap);
    return;
  }
  try {
    viewer(trap);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Trap viewer failed: %s\n", e.what());
    WriteDefault(trap);
  }
}

bool Guarded(const std::function<void()>& f) {
  try {
    f();
    return true;
  } catch (const Ruduzedo::Trap& t) {
    Report(t);
  } catch (const std::exception& e) {
    // Exceptions that are not traps are wrapped in a trap with codeForeign, so the viewer only
    // ever receives traps.
    Report(Ruduzedo::Trap(codeForeign, std::string("C++ exception: ") + e.what()));
  }
  return false;
}

}  // namespace TrapHook
