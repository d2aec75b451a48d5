#pragma once
// Heap accounting of the benchmark program: it replaces the global operator new and
// delete (bench_main.cpp) to count the bytes held and the allocations made, so that a
// benchmark can report memory per item beside its time.

#include <cstdint>

namespace BenchTypes {

// Bytes currently held through operator new (usable sizes, as malloc hands them out).
std::int64_t LiveBytes();
// Calls of operator new so far.
std::int64_t Allocations();

}  // namespace BenchTypes
