// Object files and the object manager: reading a data file as a log, the start-up
// compaction of the file, and add, get and update on managers of growing size.
//
// The data files come from bench/gen_objects.py; bench/run.sh writes them into
// build-bench/bench-data and names that folder in PRAXORIA_BENCH_DATA.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoStrings.h"
#include "base/objects/RuduzedoObjects.h"
#include "bench/BenchTypes.h"
#include "bench/Counted.h"
#include "bench/Memory.h"
#include "binding/VexokivHostFiles.h"
#include "std/RudorovObjects.h"
#include "tests/support/MemFileOf.h"

namespace {

namespace fs = std::filesystem;
using RuduzedoObjects::ComplexArr;
using RuduzedoObjects::ComplexPtr;

constexpr int fileSizes[] = {1000, 10000, 100000};
constexpr int wideObjects = 1000;  // objects per file of the field-count series
constexpr unsigned seed = 7;
constexpr const char* dataVar = "PRAXORIA_BENCH_DATA";
constexpr const char* dataName = "Kalkulationen.txt";

std::string DataPath(int n) {
  const char* dir = std::getenv(dataVar);
  if (dir == nullptr) return {};
  return std::string(dir) + "/objects-" + std::to_string(n) + ".txt";
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- Reading a data file ----

void BM_ObjReadAll(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  std::string bytes = Slurp(DataPath(n));
  if (bytes.empty()) {
    state.SkipWithError("no data file; run bench/run.sh or set PRAXORIA_BENCH_DATA");
    return;
  }
  RuduzedoFiles::FilePtr f = MemFileOf(bytes);
  std::int64_t held = 0, allocs = 0;
  for (auto _ : state) {
    BenchTypes::Counted counted;
    std::int64_t live0 = BenchTypes::LiveBytes(), allocs0 = BenchTypes::Allocations();
    RudorovObjects::ObjReader rd;
    rd.ConnectTo(f);
    ComplexArr objs = rd.ReadAll();
    held = BenchTypes::LiveBytes() - live0;
    allocs = BenchTypes::Allocations() - allocs0;
    if (static_cast<int>(objs.size()) != n || rd.skipped != 0) {
      state.SkipWithError("the file did not read as n objects");
      return;
    }
  }
  state.counters["mem_heapB_per_obj"] = static_cast<double>(held) / n;
  state.counters["mem_allocs_per_obj"] = static_cast<double>(allocs) / n;
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

// Start-up of a file-backed manager on a copy of the data file in a scratch folder:
// rename to the input, read it, fill the manager, write the compacted file, delete the
// input. Real disk files (through the binding's file service) and real syscalls.
void BM_PmFileStartup(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  std::string source = DataPath(n);
  if (source.empty() || !fs::exists(source)) {
    state.SkipWithError("no data file; run bench/run.sh or set PRAXORIA_BENCH_DATA");
    return;
  }
  fs::path dir = fs::temp_directory_path() / ("praxoria-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  VexohostFiles::Set(VexokivHostFiles::NewAt(RuduzedoStrings::FromUtf8(dir.string()), nullptr));
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(dir / (std::string(dataName) + ".input"));
    fs::copy_file(source, dir / dataName, fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    RuduzedoObjects::OmPtr om;
    {
      BenchTypes::Counted counted;
      auto pm = RudorovObjects::PmFileNew(RuduzedoStrings::FromUtf8(dataName));
      om = RuduzedoObjects::OmNew(pm);
      pm->Close();
    }
    if (om->Count() != n) {
      state.SkipWithError("the manager does not hold n objects");
      break;
    }
  }
  VexohostFiles::Set(nullptr);
  fs::remove_all(dir);
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}

// 1000 objects of a type with n fields, written by the object writer: the cost per
// line should grow linearly with its field count.
template <class Wide>
void WideFile(std::string& bytes) {
  auto f = RuduzedoFiles::MemFileNew();
  RudorovObjects::ObjWriter w;
  w.ConnectTo(f);
  std::mt19937 rng(seed);
  for (int i = 1; i <= wideObjects; ++i) {
    auto o = Ruduzedo::Guard<Wide>(std::make_shared<Wide>()->New());
    for (auto& v : o->wert) v.val = rng() % 10000000;
    for (auto& v : o->wert) v.null = false;
    o->id = i;
    w.Write(o);
  }
  bytes.assign(static_cast<std::size_t>(f->Len()), '\0');
  auto rd = f->RdNew();
  rd->ReadBlock(std::span(reinterpret_cast<RuduzedoFiles::Byte*>(bytes.data()), bytes.size()), 0,
                f->Len());
}

void BM_ObjReadFields(benchmark::State& state) {
  int fields = static_cast<int>(state.range(0));
  std::string bytes;
  switch (fields) {
    case 8:
      WideFile<BenchTypes::Wide8>(bytes);
      break;
    case 32:
      WideFile<BenchTypes::Wide32>(bytes);
      break;
    case 128:
      WideFile<BenchTypes::Wide128>(bytes);
      break;
    case 512:
      WideFile<BenchTypes::Wide512>(bytes);
      break;
    default:
      state.SkipWithError("no type of that width");
      return;
  }
  RuduzedoFiles::FilePtr f = MemFileOf(bytes);
  for (auto _ : state) {
    BenchTypes::Counted counted;
    RudorovObjects::ObjReader rd;
    rd.ConnectTo(f);
    ComplexArr objs = rd.ReadAll();
    if (static_cast<int>(objs.size()) != wideObjects) {
      state.SkipWithError("the file did not read back");
      return;
    }
  }
  state.SetComplexityN(fields);
  state.SetItemsProcessed(state.iterations() * wideObjects * fields);  // cells
}

// ---- Object manager ----

std::vector<ComplexPtr> People(int n, std::mt19937& rng) {
  std::vector<ComplexPtr> v;
  v.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    auto p = Ruduzedo::Guard<BenchTypes::Person>(std::make_shared<BenchTypes::Person>()->New());
    p->name.StrSet(u"Person " + RuduzedoStrings::IntToStr(i));
    p->kosten.val = rng() % 9000000;
    p->kosten.null = false;
    v.push_back(p);
  }
  return v;
}

RuduzedoObjects::OmPtr Filled(int n, std::mt19937& rng) {
  RuduzedoObjects::OmPtr om = RuduzedoObjects::OmNew(nullptr);
  for (const ComplexPtr& p : People(n, rng)) om->Add(p);
  return om;
}

// n adds to an empty manager (the objects are made outside the timing).
void BM_OmAdd(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  std::mt19937 rng(seed);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<ComplexPtr> people = People(n, rng);
    RuduzedoObjects::OmPtr om = RuduzedoObjects::OmNew(nullptr);
    state.ResumeTiming();
    {
      BenchTypes::Counted counted;
      for (const ComplexPtr& p : people) om->Add(p);
    }
    state.PauseTiming();
    people.clear();
    om.reset();  // the teardown is not the add's cost
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}

// n gets of random ids from a manager of n objects.
void BM_OmGet(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  std::mt19937 rng(seed);
  std::int64_t live0 = BenchTypes::LiveBytes();
  RuduzedoObjects::OmPtr om = Filled(n, rng);
  state.counters["mem_heapB_per_obj"] = static_cast<double>(BenchTypes::LiveBytes() - live0) / n;
  std::vector<int32_t> ids(static_cast<std::size_t>(n));
  for (auto& id : ids) id = static_cast<int32_t>(rng() % static_cast<unsigned>(n)) + 1;
  for (auto _ : state) {
    BenchTypes::Counted counted;
    for (int32_t id : ids) benchmark::DoNotOptimize(om->Get(id));
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}

// n updates of random objects of a manager of n objects (each checked, stored and
// announced to the observers, as a save from a form is).
void BM_OmUpdate(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  std::mt19937 rng(seed);
  RuduzedoObjects::OmPtr om = Filled(n, rng);
  std::vector<ComplexPtr> targets;
  for (int i = 0; i < n; ++i) {
    targets.push_back(om->Get(static_cast<int32_t>(rng() % static_cast<unsigned>(n)) + 1));
  }
  for (auto _ : state) {
    BenchTypes::Counted counted;
    for (const ComplexPtr& o : targets) om->Update(o);
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}

void SizesOf(benchmark::internal::Benchmark* b) {
  for (int n : fileSizes) b->Arg(n);
}

BENCHMARK(BM_ObjReadAll)->Apply(SizesOf)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_PmFileStartup)->Apply(SizesOf)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ObjReadFields)
    ->Arg(8)
    ->Arg(32)
    ->Arg(128)
    ->Arg(512)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_OmAdd)->Apply(SizesOf)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_OmGet)->Apply(SizesOf)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_OmUpdate)->Apply(SizesOf)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
