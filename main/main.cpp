#include <csignal>
#include <cstdio>
#include <string>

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

// A hangup is the closing of the terminal window the program runs in (the desktop entry
// starts it in one): a stop like any other. Under nohup it stays ignored.
void CatchStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  struct sigaction hup {};
  if (sigaction(SIGHUP, nullptr, &hup) == 0 && hup.sa_handler != SIG_IGN)
    sigaction(SIGHUP, &sa, nullptr);
}

void PrintUsage(std::FILE* to) {
  const std::string folder = Process::ToUtf8(Process::AppFolder());
  std::fprintf(to,
               "Aufruf: praxoria [Schalter]\n"
               "\n"
               "Praxoria, die Kostenrechnung für die Zahnarztpraxis, läuft als kleiner\n"
               "Webserver auf diesem Rechner: Es nennt seine Adresse („WebServer started on\n"
               "127.0.0.1:<Port>“) und öffnet sie im Browser. Beenden mit Strg+C oder durch\n"
               "Schließen seines Fensters.\n"
               "\n"
               "Die Kalkulationen liegen in „Kalkulationen.txt“ im Ordner des Programms:\n"
               "  %s\n"
               "\n"
               "Schalter:\n"
               "  -h, --help     diese Hilfe zeigen\n"
               "  --version      die Version zeigen\n"
               "  /DEV           Entwicklermodus: Warnungen halten an, Fehler gehen ins\n"
               "                 Terminal statt in Berichte, die Daten liegen im Ordner „App“\n"
               "  /PAR \"Text\"    statt der Konfiguration nur den Text ausführen:\n"
               "                 „cmd Modul.Befehl“ einen Befehl, „batch Datei.txt“ eine Datei\n",
               folder.c_str());
}

// Answers a command line that asks for a text or holds a mistake; the exit status, or
// -1 when the program is to run.
int AnswerCommandLine(Process::Request request) {
  switch (request) {
    case Process::Request::run:
      return -1;
    case Process::Request::help:
      PrintUsage(stdout);
      return 0;
    case Process::Request::version:
      std::printf("Praxoria %s\n", PRAXORIA_VERSION);
      return 0;
    case Process::Request::mistake:
      break;
  }
  const std::string& arg = Process::Mistake();
  if (arg == "/PAR") {
    std::fprintf(stderr, "praxoria: nach /PAR fehlt der Text\n\n");
  } else {
    std::fprintf(stderr, "praxoria: unbekannter Schalter „%s“\n\n", arg.c_str());
  }
  PrintUsage(stderr);
  return 2;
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
  if (int status = AnswerCommandLine(Process::Init(argc, argv)); status >= 0) return status;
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
