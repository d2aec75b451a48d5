#pragma once
// The system clock and the terminal, which is the program's log window: `out` writes
// to the standard output, `err` to the standard error, as UTF-8, a line at a time.

#include <cstdio>

#include "host/VexohostUtil.h"

namespace VexokivHostUtil {

VexohostUtil::ClockPtr ClockNew();
// A log sink on a C stream (stdout, stderr or, in tests, any other).
VexohostUtil::LogPtr LogNew(std::FILE* stream);

}  // namespace VexokivHostUtil
