#pragma once

// Runs every module's Init() once, lower layers first: this is "loading all modules".
void InitModules();
