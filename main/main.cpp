#include <cstdio>

#include "main/Modules.h"

int main() {
  InitModules();
  std::printf("Praxoria %s\n", PRAXORIA_VERSION);
  return 0;
}
