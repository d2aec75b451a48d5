#pragma once
// Resident memory of a running process, as the kernel reports it.

#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <string>

// An AddressSanitizer build keeps freed memory in quarantine and adds shadow memory,
// which swamp any figure of resident memory: such a build checks the answers only.
#if defined(__SANITIZE_ADDRESS__)
#define PRAXORIA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PRAXORIA_TEST_ASAN 1
#endif
#endif
#ifdef PRAXORIA_TEST_ASAN
inline constexpr bool residentComparable = false;
#else
inline constexpr bool residentComparable = true;
#endif

// VmRSS of `pid` in KiB, from /proc; -1 when unreadable.
inline long ResidentKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 6, "VmRSS:") == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}
