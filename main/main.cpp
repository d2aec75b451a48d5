#include <csignal>
#include <cstdio>

#include "app/AppStartup.h"
#include "binding/VexokivConfig.h"
#include "binding/VexokivDebug.h"
#include "binding/VexokivStartup.h"
#include "binding/VexokivWebServer.h"
#include "main/Modules.h"
#include "platform/EventLoop.h"
#include "platform/Process.h"
#include "std/RudorovFiles.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void OnStopSignal(int) {
  stopRequested = 1;
  EventLoop::Stop();
}

void CatchStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

// What a clean stop leaves behind: the server closed, the data file and the log files
// complete.
void Shutdown() {
  VexokivWebServer::ActionStop();
  AppStartup::Stop();
  RudorovFiles::Unload();
  std::fflush(stdout);
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  Process::Init(argc, argv);
  CatchStopSignals();
  InitModules();
  if (!VexokivConfig::developer) VexokivDebug::Install();
  // The start-up hook: the terminal is the log window.
  VexokivStartup::LogWindowOpen();
  VexokivStartup::Start();
  if (stopRequested == 0) EventLoop::Run();  // a signal before the loop must not be lost
  Shutdown();
  return 0;
}
