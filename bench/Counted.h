#pragma once
// Marks the work a benchmark measures for instruction counting: under
// `valgrind --tool=callgrind --collect-atstart=no` only the code inside a `Counted`
// scope is counted (bench/callgrind.sh). Outside valgrind it costs a few instructions.

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define PRAXORIA_BENCH_TOGGLE() CALLGRIND_TOGGLE_COLLECT
#else
#define PRAXORIA_BENCH_TOGGLE() ((void)0)
#endif

namespace BenchTypes {

class Counted {
 public:
  Counted() { PRAXORIA_BENCH_TOGGLE(); }
  ~Counted() { PRAXORIA_BENCH_TOGGLE(); }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
};

}  // namespace BenchTypes
