// The benchmark program: initialises the modules the benchmarks stand on, then hands
// the command line to Google Benchmark (--benchmark_filter=... selects a group).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoTexts.h"
#include "base/core/RuduzedoTrees.h"
#include "base/objects/RuduzedoObjects.h"
#include "base/objects/RuduzedoObjects2.h"
#include "base/web/RuduzedoWebUtil.h"
#include "bench/BenchTypes.h"
#include "bench/Memory.h"

namespace {

// Atomic so that allocations on any thread keep the counts consistent.
std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> allocations{0};

}  // namespace

namespace BenchTypes {

std::int64_t LiveBytes() { return liveBytes.load(); }
std::int64_t Allocations() { return allocations.load(); }

}  // namespace BenchTypes

// Every allocation of the program passes here; a zero-byte request still gets its own block, and
// the count uses malloc's usable size, which may exceed n, so that delete can subtract the same
// amount without knowing n.
void* operator new(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  liveBytes += static_cast<std::int64_t>(malloc_usable_size(p));
  ++allocations;
  return p;
}

// Subtracts the same usable size that new added; null is ignored, as the language requires.
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  liveBytes -= static_cast<std::int64_t>(malloc_usable_size(p));
  std::free(p);
}

// The sized form forwards so that both forms of delete keep the count.
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

// The modules are initialised before Google Benchmark sees the command line; BenchTypes::Init
// comes after the object modules whose registry it fills.
int main(int argc, char** argv) {
  RuduzedoLog::Init();
  RuduzedoTrees::Init();
  RuduzedoFiles::Init();
  RuduzedoTexts::Init();
  RuduzedoObjects::Init();
  RuduzedoObjects2::Init();
  RuduzedoWebUtil::Init();
  BenchTypes::Init();

  benchmark::Initialize(&argc, argv);
  // An unknown argument ends the program with 1 before any benchmark runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
