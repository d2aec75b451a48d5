#include "main/Modules.h"

// Each module with start-up work contributes one line, in dependency order.

void InitModules() {
  static bool done = false;
  if (done) return;
  done = true;
  // base

  // host, std

  // binding

  // app
}
