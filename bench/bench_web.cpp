// The content-type table and the web server's cycle on an in-memory network.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "base/core/RuduzedoStrings.h"
#include "base/core/RuduzedoTexts.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/web/RuduzedoWebElements3.h"
#include "base/web/RuduzedoWebUtil.h"
#include "bench/Counted.h"
#include "bench/Memory.h"
#include "host/VexohostNet.h"
#include "std/RudorovWebElements.h"
#include "std/RudorovWebServer.h"
#include "tests/support/MemNet.h"

namespace {

// ---- Content types ----

// Lookups in a table of n extensions: a standard one near the front, the last one
// added and an unknown one. The table only grows, so the sizes are run in rising order.
void BM_ContentTypeGet(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  char ext[16];
  for (int i = 0; i < n; ++i) {
    std::snprintf(ext, sizeof ext, "x%05d", i);
    std::u16string e(ext, ext + std::char_traits<char>::length(ext));
    RuduzedoWebUtil::ContentTypeAddSimple(e, u"application", u"x-bench");
  }
  std::snprintf(ext, sizeof ext, "X%05d", n - 1);  // upper case: found without regard to case
  std::u16string last(ext, ext + std::char_traits<char>::length(ext));
  RuduzedoWebHttp::MediaType mt;
  for (auto _ : state) {
    BenchTypes::Counted counted;
    RuduzedoWebUtil::ContentTypeGet(u"png", mt);
    benchmark::DoNotOptimize(mt);
    RuduzedoWebUtil::ContentTypeGet(last, mt);
    benchmark::DoNotOptimize(mt);
    RuduzedoWebUtil::ContentTypeGet(u"zzz", mt);
    benchmark::DoNotOptimize(mt);
  }
  if (mt.subtype.Str() != u"octet-stream") state.SkipWithError("unknown extension was found");
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_ContentTypeGet)->RangeMultiplier(4)->Range(16, 4096)->Complexity();

// ---- Menus ----

// A menu of n headings, each with two entries below it, built entry by entry as pages
// build their navigation.
void BM_MenuBuild(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    BenchTypes::Counted counted;
    auto menu = std::make_shared<RuduzedoWebElements3::MenuList>();
    for (int i = 0; i < n; ++i) {
      menu->Add(0, u"Heading", u"");
      menu->Add(1, u"Entry", u"/app/a");
      menu->Add(1, u"Entry", u"/app/b");
    }
    benchmark::DoNotOptimize(menu);
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n * 3);
}
BENCHMARK(BM_MenuBuild)->RangeMultiplier(4)->Range(16, 4096)->Complexity();

// A servlet listed in group `i % 8` of the main menu.
struct GroupedServlet : RuduzedoWebUtil::Servlet {
  std::u16string group, name;
  explicit GroupedServlet(int i) {
    const std::u16string n = RuduzedoStrings::IntToStr(i);
    QualidentSet(u"s" + n);
    group = u"Group " + RuduzedoStrings::IntToStr(i % 8);
    name = u"Entry " + n;
  }
  void Do(const RuduzedoWebUtil::ServletMsgPtr&) override {}
  void Info(std::u16string_view, RuduzedoWebUtil::ServletInfo& info) override {
    info.Clear();
    info.menu = group;
    info.name = name;
  }
};

// The main menu of a server with n servlets, built as the menu page builds it.
void BM_MenuCreate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  VexohostNet::Set(std::make_shared<TestNet::Net>());
  RudorovWebServer::ServerPtr server = RudorovWebServer::New(u"127.0.0.1", 81);
  for (int i = 0; i < n; ++i) server->ServletRegister(std::make_shared<GroupedServlet>(i));
  auto m = std::make_shared<RudorovWebServer::ServletMsg>();
  m->server = server;
  m->rq = std::make_shared<RuduzedoWebHttp::Request>();
  m->rq->Clear();
  for (auto _ : state) {
    BenchTypes::Counted counted;
    RuduzedoWebElements3::MenuDataPtr md = RudorovWebElements::MenuCreate(m, false);
    benchmark::DoNotOptimize(md);
  }
  // Every servlet once, in its group.
  const RuduzedoWebElements3::MenuDataPtr md = RudorovWebElements::MenuCreate(m, false);
  int entries = 0;
  for (auto g = md; g; g = g->Next()) entries += g->sub ? g->sub->Count() : 0;
  if (!md || md->Count() != std::min(n, 8) || entries != n) state.SkipWithError("wrong menu");
  server->Close();
  VexohostNet::Set(nullptr);
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MenuCreate)->RangeMultiplier(4)->Range(16, 4096)->Complexity();

// Answers every request with a small page.
struct PageServlet : RuduzedoWebUtil::Servlet {
  int64_t calls = 0;
  PageServlet() { QualidentSet(u"app"); }
  void Do(const RuduzedoWebUtil::ServletMsgPtr& m) override {
    ++calls;
    auto text = RuduzedoTexts::MemTextNew();
    text->WrNew()->WriteStr(u"<p>Einzelpraxis 3</p>");
    m->Respond(RuduzedoWebHttp::ResponseText(text));
  }
};

// A server with n accepted keep-alive connections that never time out.
struct Rig {
  std::shared_ptr<TestNet::Net> net = std::make_shared<TestNet::Net>();
  RudorovWebServer::ServerPtr server;
  std::shared_ptr<PageServlet> servlet = std::make_shared<PageServlet>();
  std::vector<TestNet::StreamPtr> streams;

  explicit Rig(int n) {
    VexohostNet::Set(net);
    server = RudorovWebServer::New(u"127.0.0.1", 81);
    server->connectionTimeout = INT_MAX / 2;
    server->ServletRegister(servlet);
    for (int i = 0; i < n; ++i) {
      auto s = std::make_shared<TestNet::Stream>();
      s->keep = false;  // the answers are many and unread
      streams.push_back(s);
      net->listener->pending.push_back(s);
    }
    server->Cycle();
  }
  ~Rig() {
    server->Close();
    VexohostNet::Set(nullptr);
  }
};

// One cycle of a server whose n connections are all idle: the 50 ms tick that runs
// while nobody uses the program.
void BM_ServerCycleIdle(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  std::int64_t live0 = BenchTypes::LiveBytes();
  Rig rig(n);
  state.counters["mem_heapB_per_conn"] = static_cast<double>(BenchTypes::LiveBytes() - live0) / n;
  std::int64_t allocs0 = BenchTypes::Allocations();
  for (auto _ : state) {
    BenchTypes::Counted counted;
    rig.server->Cycle();
  }
  state.counters["mem_allocs_per_cycle"] =
      static_cast<double>(BenchTypes::Allocations() - allocs0) /
      static_cast<double>(state.iterations());
  if (rig.server->connections->len() != n) state.SkipWithError("connections were dropped");
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ServerCycleIdle)->RangeMultiplier(4)->Range(16, 4096)->Complexity();

// One cycle in which each of n connections brings a GET of an existing session and
// gets its page.
void BM_ServerCycleRequests(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  Rig rig(n);
  std::vector<std::string> requests;
  for (int i = 0; i < n; ++i) {
    int id = rig.server->SessionNode(0, true)->id;
    requests.push_back("GET /app/auswertung/1?session=" + std::to_string(id) +
                       " HTTP/1.1\r\nHost: 127.0.0.1:81\r\nUser-Agent: bench\r\n"
                       "Accept-Language: de\r\n\r\n");
  }
  std::int64_t allocs0 = BenchTypes::Allocations();
  for (auto _ : state) {
    BenchTypes::Counted counted;
    for (int i = 0; i < n; ++i)
      rig.streams[static_cast<std::size_t>(i)]->toServer += requests[static_cast<std::size_t>(i)];
    rig.server->Cycle();
  }
  state.counters["mem_allocs_per_req"] = static_cast<double>(BenchTypes::Allocations() - allocs0) /
                                         static_cast<double>(state.iterations() * n);
  if (rig.servlet->calls != state.iterations() * n) state.SkipWithError("requests not answered");
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ServerCycleRequests)->RangeMultiplier(4)->Range(16, 1024)->Complexity();

}  // namespace
