#pragma once
// Resident memory of a running process, as the kernel reports it.

#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <string>

// VmRSS of `pid` in KiB, from /proc; -1 when unreadable.
inline long ResidentKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 6, "VmRSS:") == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}
