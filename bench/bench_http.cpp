// Parsing of browser requests: the request reader, the path and the query or form
// decoding, each on bytes already in a receive file (no network).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoTrees.h"
#include "base/http/RuduzedoWebHttp.h"
#include "bench/Counted.h"
#include "bench/Memory.h"
#include "tests/support/MemFileOf.h"

namespace {

using RuduzedoWebHttp::HttpMsgPtr;
using RuduzedoWebHttp::Request;

constexpr int fieldsLow = 64, fieldsHigh = 4096;  // form sizes of the growth series
constexpr unsigned shuffleSeed = 20240611;
constexpr std::size_t trickleChunk = 16;  // bytes per arrival in the trickle series

const char* const browserHeaders =
    "Host: 127.0.0.1:81\r\n"
    "User-Agent: Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0\r\n"
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
    "Accept-Language: de,en-US;q=0.7,en;q=0.3\r\n"
    "Accept-Encoding: gzip, deflate, br, zstd\r\n"
    "Connection: keep-alive\r\n"
    "Referer: http://127.0.0.1:81/app/kalkulation/3?session=1804289383\r\n"
    "Upgrade-Insecure-Requests: 1\r\n"
    "Sec-Fetch-Dest: document\r\n"
    "Sec-Fetch-Mode: navigate\r\n"
    "Sec-Fetch-Site: same-origin\r\n"
    "Sec-Fetch-User: ?1\r\n"
    "Priority: u=0, i\r\n";

std::string GetRequest() {
  return std::string("GET /app/auswertung/1?session=1804289383&kalkulation=3 HTTP/1.1\r\n") +
         browserHeaders + "\r\n";
}

std::string PostRequest(const std::string& body) {
  return std::string("POST /app/kosten/3?session=1804289383 HTTP/1.1\r\n") + browserHeaders +
         "Origin: http://127.0.0.1:81\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The body of the cost form: the session, a name with escapes and forty amounts, as a
// browser sends them.
std::string CostFormBody() {
  std::string b = "session=1804289383&name=Einzelpraxis+3+%E2%80%93+M%C3%BCnchen";
  for (int i = 0; i < 40; ++i) {
    b += "&posten%5B" + std::to_string(i) + "%5D=" + std::to_string(1000 + 37 * i) + ".50";
  }
  return b + "&speichern=Speichern";
}

// A form of n fields named f00000, f00001, ... in that order, or shuffled.
std::string NumberedFormBody(int n, bool shuffled) {
  std::vector<int> order(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
  if (shuffled) std::shuffle(order.begin(), order.end(), std::mt19937(shuffleSeed));
  std::string b;
  char name[16];
  for (int i : order) {
    std::snprintf(name, sizeof name, "f%05d", i);
    if (!b.empty()) b += '&';
    b += name;
    b += "=12.50";
  }
  return b;
}

// What the server does with a request before a servlet sees it: read, take the path
// apart and decode the query or form. Returns the number of query names.
int ParseOne(RuduzedoWebHttp::Reader& rd) {
  HttpMsgPtr m;
  rd.Read(m);
  auto rq = std::dynamic_pointer_cast<Request>(m);
  if (!rq) return -1;
  std::u16string stem;
  rq->UriStem(stem);
  RuduzedoTrees::TreePtr q = rq->ParseQuery();
  return q ? q->Len() : 0;
}

void ParseFileOnce(benchmark::State& state, const std::string& bytes, int expectNames) {
  RuduzedoFiles::FilePtr f = MemFileOf(bytes);
  std::int64_t allocs0 = BenchTypes::Allocations();
  for (auto _ : state) {
    BenchTypes::Counted counted;
    RuduzedoWebHttp::Reader rd;
    rd.ConnectTo(f);
    int names = ParseOne(rd);
    if (names != expectNames) {
      state.SkipWithError("unexpected parse result");
      return;
    }
    benchmark::DoNotOptimize(names);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
  state.counters["mem_allocs_per_req"] = static_cast<double>(BenchTypes::Allocations() - allocs0) /
                                         static_cast<double>(state.iterations());
}

void BM_HttpGet(benchmark::State& state) { ParseFileOnce(state, GetRequest(), 2); }
BENCHMARK(BM_HttpGet);

void BM_HttpPostCostForm(benchmark::State& state) {
  ParseFileOnce(state, PostRequest(CostFormBody()), 43);
}
BENCHMARK(BM_HttpPostCostForm);

// n pipelined GET requests in one receive file: the reader must stay linear in n.
void BM_HttpPipeline(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  std::string bytes;
  for (int i = 0; i < n; ++i) bytes += GetRequest();
  RuduzedoFiles::FilePtr f = MemFileOf(bytes);
  for (auto _ : state) {
    BenchTypes::Counted counted;
    RuduzedoWebHttp::Reader rd;
    rd.ConnectTo(f);
    int total = 0;
    for (int i = 0; i < n; ++i) total += ParseOne(rd);
    if (total != 2 * n) {
      state.SkipWithError("unexpected parse result");
      return;
    }
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HttpPipeline)->RangeMultiplier(4)->Range(16, 4096)->Complexity();

// One request of n header lines arriving 16 bytes at a time, read after each arrival
// as the server does every cycle: the search for the header end must not restart.
void BM_HttpTrickle(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  std::string bytes = "GET /app/ HTTP/1.1\r\nHost: 127.0.0.1:81\r\n";
  for (int i = 0; i < n; ++i) bytes += "X-Filler-" + std::to_string(i) + ": abcdefghijklmnop\r\n";
  bytes += "\r\n";
  for (auto _ : state) {
    BenchTypes::Counted counted;
    auto f = RuduzedoFiles::MemFileNew();
    auto wr = f->WrNew();
    RuduzedoWebHttp::Reader rd;
    rd.ConnectTo(f);
    HttpMsgPtr m;
    for (std::size_t at = 0; at < bytes.size() && !m; at += trickleChunk) {
      std::size_t len = std::min(trickleChunk, bytes.size() - at);
      std::span<const RuduzedoFiles::Byte> span(
          reinterpret_cast<const RuduzedoFiles::Byte*>(bytes.data() + at), len);
      wr->WriteBlock(span, 0, static_cast<int>(len));
      rd.Read(m);
    }
    if (!m) {
      state.SkipWithError("request not recognised");
      return;
    }
  }
  state.SetComplexityN(n);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_HttpTrickle)->RangeMultiplier(4)->Range(16, 1024)->Complexity();

// A form of n fields: the query tree gets one name per field.
void FormFields(benchmark::State& state, bool shuffled) {
  int n = static_cast<int>(state.range(0));
  ParseFileOnce(state, PostRequest(NumberedFormBody(n, shuffled)), n);
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_HttpFormFieldsInOrder(benchmark::State& state) { FormFields(state, false); }
BENCHMARK(BM_HttpFormFieldsInOrder)->RangeMultiplier(4)->Range(fieldsLow, fieldsHigh)->Complexity();

void BM_HttpFormFieldsShuffled(benchmark::State& state) { FormFields(state, true); }
BENCHMARK(BM_HttpFormFieldsShuffled)
    ->RangeMultiplier(4)
    ->Range(fieldsLow, fieldsHigh)
    ->Complexity();

}  // namespace
