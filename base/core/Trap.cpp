/*
 * Keeps the installed stack capture and builds traps with it; Halt throws them.
 */
#include "base/core/Trap.h"

#include <utility>

namespace Ruduzedo {

namespace {

StackCapture stackCapture = nullptr;

}  // namespace

void SetStackCapture(StackCapture capture) { stackCapture = capture; }

// The capture runs in the constructor, so the stack shows where the trap was made; without a
// capture it stays empty.
Trap::Trap(int code, std::string text, TrapValues values)
    : code_(code),
      text_(std::move(text)),
      values_(std::make_shared<const TrapValues>(std::move(values))),
      stack_(std::make_shared<const Frames>(stackCapture != nullptr ? stackCapture() : Frames{})) {}

void Halt(int code, std::string text) { throw Trap(code, std::move(text)); }

void Halt(int code, std::string text, TrapValues values) {
  throw Trap(code, std::move(text), std::move(values));
}

}  // namespace Ruduzedo
