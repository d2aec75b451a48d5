// The calculator's pages written in-process: the program's own start command (developer
// mode, so that no browser opens) on an in-memory network, its resources read from the
// source tree, and the example "Einzelpraxis 3" loaded and selected in one session. Each
// iteration is one server cycle: it reads a browser's request for the page, computes and
// writes the page and hands its bytes to the connection.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/AppServlet.h"
#include "app/AppStartup.h"
#include "base/core/RuduzedoFiles.h"
#include "bench/Counted.h"
#include "binding/VexokivConfig.h"
#include "binding/VexokivHostFiles.h"
#include "binding/VexokivWebServer.h"
#include "host/VexohostFiles.h"
#include "main/Modules.h"
#include "platform/Process.h"
#include "std/RudorovWebServer.h"
#include "tests/support/MemFileOf.h"
#include "tests/support/MemNet.h"

namespace {

namespace fs = std::filesystem;

constexpr int maxCyclesPerAnswer = 20;

std::string Request(const std::string& path) {
  return "GET " + path +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Mozilla/5.0 (X11; Linux x86_64) "
         "Gecko/20100101 Firefox/128.0\r\nAccept: "
         "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
         "Accept-Language: de-DE,de;q=0.8,en-US;q=0.5,en;q=0.3\r\nAccept-Encoding: gzip, "
         "deflate\r\nConnection: keep-alive\r\nReferer: http://127.0.0.1/app/umsatz\r\n\r\n";
}

// Whether `s` holds the whole answer: its head and as many body bytes as announced.
bool Complete(const std::string& s) {
  std::size_t head = s.find("\r\n\r\n");
  if (head == std::string::npos) return false;
  std::size_t at = s.find("\r\nContent-Length: ");
  std::size_t len = at != std::string::npos && at < head ? std::stoul(s.substr(at + 18)) : 0;
  return s.size() >= head + 4 + len;
}

struct App {
  std::string folder;
  std::shared_ptr<TestNet::Net> net = std::make_shared<TestNet::Net>();
  RudorovWebServer::ServerPtr server;
  TestNet::StreamPtr client = std::make_shared<TestNet::Stream>();
  std::string session;

  App() {
    char tmpl[] = "/tmp/praxoria-bench-app-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("no temporary folder");
    folder = tmpl;
    // The program folder: the resources as the archive would serve them, and a place for
    // the data file ("App/Kalkulationen.txt" in developer mode).
    fs::create_directories(folder + "/App");
    for (const auto& e :
         fs::directory_iterator(fs::path(PRAXORIA_SOURCE_DIR) / "app/resources/App")) {
      fs::create_symlink(e.path(), fs::path(folder) / "App" / e.path().filename());
    }
    InitModules();
    VexokivConfig::developer = true;
    VexohostFiles::Set(VexokivHostFiles::NewAt(Process::FromUtf8(folder), nullptr));
    VexohostNet::Set(net);
    AppStartup::Start();
    server = VexokivWebServer::Running();
    if (!server) throw std::runtime_error("the server did not start");
    net->listener->pending.push_back(client);
    std::string page = Answer("/app/beispiel/Einzelpraxis3");
    if (page.find("Beispiel geladen und aktiviert") == std::string::npos) {
      throw std::runtime_error("the example did not load");
    }
    std::size_t at = page.find("session=");
    if (at == std::string::npos) throw std::runtime_error("no session in the page");
    at += 8;
    session = page.substr(at, page.find_first_not_of("0123456789", at) - at);
  }

  // The whole answer to a GET of `path`, over as many cycles as it takes.
  std::string Answer(const std::string& path) {
    client->toClient.clear();
    client->toServer += Request(path);
    for (int i = 0; i < maxCyclesPerAnswer && !Complete(client->toClient); ++i) server->Cycle();
    return client->toClient;
  }
};

// Made on first use and kept to the end of the process (the server is never stopped:
// nothing of it may run while static objects are destroyed); only its folder goes.
std::string appFolder;
void RemoveAppFolder() {
  std::error_code ignored;
  fs::remove_all(appFolder, ignored);
}

App& TheApp() {
  static App* app = [] {
    auto* a = new App;
    appFolder = a->folder;
    std::atexit(RemoveAppFolder);
    return a;
  }();
  return *app;
}

// One page of the selected calculation per iteration, answered within the cycle.
void Page(benchmark::State& state, const std::string& path, std::string_view mark) {
  App& app = TheApp();
  const std::string rq = Request(path + "?session=" + app.session);
  std::size_t bytes = 0;
  for (auto _ : state) {
    app.client->toClient.clear();
    app.client->toServer += rq;
    {
      BenchTypes::Counted counted;
      app.server->Cycle();
    }
    bytes = app.client->toClient.size();
  }
  const std::string& last = app.client->toClient;
  if (last.compare(0, 12, "HTTP/1.1 200") != 0 || !Complete(last) ||
      last.find(mark) == std::string::npos) {
    state.SkipWithError("the page did not come within one cycle");
    return;
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  state.counters["page_bytes"] = static_cast<double>(bytes);
}

// The evaluation page of "Einzelpraxis 3" (actual revenue).
void BM_AppEvaluationPage(benchmark::State& state) {
  Page(state, "/app/auswertung/1", "Auswertungen");
}
BENCHMARK(BM_AppEvaluationPage);

// The cost form of "Einzelpraxis 3", filled with its stored costs.
void BM_AppCostForm(benchmark::State& state) {
  Page(state, "/app/kosten", "Betriebliche Aufwendungen");
}
BENCHMARK(BM_AppCostForm);

// Reading an upload for import: a calculation whose staff list names n persons, each on
// a line of its own, checked as a whole (ids, references, the forms' checks of every
// value). The time must grow linearly with n.
void BM_ImportRead(benchmark::State& state) {
  TheApp();  // the modules, with the calculator's types and forms
  const int n = static_cast<int>(state.range(0));
  std::string text = "AppTypes.Personal.0\ttyp\tname\tkosten\ttage\twoStd\n", ids;
  for (int i = 1; i <= n; ++i) {
    text += std::to_string(i) + "\tZFA\tPerson " + std::to_string(i) + "\t27450.00\t215\t\n";
    ids += (i > 1 ? "," : "") + std::to_string(i);
  }
  text += "AppTypes.Kalkulation.0\tname\tpersonal\n" + std::to_string(n + 1) + "\tViele\t" + ids +
          "\r\n";
  auto file = MemFileOf(text);
  for (auto _ : state) {
    BenchTypes::Counted counted;
    AppServlet::ImportProblem problem;
    if (AppServlet::ImportRead(file, problem).size() != static_cast<std::size_t>(n + 1)) {
      state.SkipWithError("the file was refused");
      return;
    }
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ImportRead)
    ->Arg(100)
    ->Arg(300)
    ->Arg(AppServlet::importObjectsMax - 1)  // the most a file may hold
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
