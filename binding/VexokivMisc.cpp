/*
 * Forwards non-empty text to Process::OpenUrl; empty text is ignored.
 */
#include "binding/VexokivMisc.h"

#include "platform/Process.h"

namespace VexokivMisc {

void ShellExec(std::u16string_view str) {
  if (str.empty()) return;
  Process::OpenUrl(str);
}

}  // namespace VexokivMisc
