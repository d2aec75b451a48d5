/*
 * Halt reports a failure by throwing a Trap built from its code and text.
 */
#include "base/Trap.h"

namespace Ruduzedo {

void Halt(int code, std::string text) { throw Trap(code, std::move(text)); }

}  // namespace Ruduzedo
