/*
 * Reads the developer flag from the process and publishes it once as a read-only registry
 * variable.
 */
#include "binding/VexokivConfig.h"

#include "platform/Process.h"
#include "platform/Registry.h"

namespace VexokivConfig {

bool developer = false;

void Init() {
  static bool done = false;
  developer = Process::Developer();
  if (done) return;
  done = true;
  Registry::Variable(u"VexokivConfig.developer", &developer, Registry::Visibility::readOnly);
}

}  // namespace VexokivConfig
