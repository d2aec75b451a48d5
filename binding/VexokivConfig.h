#pragma once
// Whether the program runs in developer mode ("/DEV" on the command line). Developer
// mode raises the log to warnings that halt, leaves traps to the terminal instead of
// report files and makes the web server stop at its first failure.

namespace VexokivConfig {

// Set once by `Init`; read-only to everyone else ("VexokivConfig.developer").
extern bool developer;

void Init();

}  // namespace VexokivConfig
