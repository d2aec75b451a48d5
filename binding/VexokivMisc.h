#pragma once
// Small services of the host desktop.

#include <string_view>

namespace VexokivMisc {

// Asks the desktop to open a document or URL with its registered application (used to
// start the web browser). Never waits; where no launcher exists the text is printed
// for the user ("Open <url> in your browser") and the program goes on.
void ShellExec(std::u16string_view str);

}  // namespace VexokivMisc
