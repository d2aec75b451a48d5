#pragma once
// The code of the trap that `f` raises, 0 when it returns normally.

#include "base/core/Trap.h"

template <class F>
int TrapCode(F&& f) {
  try {
    f();
  } catch (const Ruduzedo::Trap& t) {
    return t.Code();
  }
  return 0;
}
