#pragma once
// Stands in for the calculator until it exists: "VexokivPlaceholder.Start" (the line of
// the packed "ConfigPost.txt") starts the web server on 0.0.0.0, port 80 or a fallback
// port, answers every path with a short XHTML page and, outside developer mode, opens
// the browser on it. The calculator's start command replaces it.

#include <string>

namespace VexokivPlaceholder {

// The page every request gets.
std::u16string Page();
void Start();
// Registers "VexokivPlaceholder.Start".
void Init();

}  // namespace VexokivPlaceholder
