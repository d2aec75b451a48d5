#pragma once
// The core library's modules made ready, as the program does before anything else.

#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoTexts.h"
#include "base/core/RuduzedoTrees.h"

inline void InitCore() {
  RuduzedoLog::Init();
  RuduzedoFiles::Init();
  RuduzedoTexts::Init();
  RuduzedoTrees::Init();
}
