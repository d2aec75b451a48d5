/*
 * Holds the installed network factory; Set replaces it, and nil may be set.
 */
#include "host/VexohostNet.h"

#include <utility>

namespace VexohostNet {

FactoryPtr factory;

void Set(FactoryPtr f) { factory = std::move(f); }

}  // namespace VexohostNet
