#pragma once
// The packed executable (build/praxoria) copied into a folder of its own and started
// there as a user starts it, with its outputs in files of that folder.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/support/FileText.h"

namespace TestLaunch {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Generous: a loaded machine may be slow to start a process, never a reason to fail.
constexpr auto patience = std::chrono::seconds(20);

using ::FileText;

// A new folder "/tmp/praxoria-<tag>-XXXXXX" holding a copy of build/praxoria; an empty
// path when it could not be made.
inline fs::path ProgramCopy(const std::string& tag) {
  std::string tmpl = "/tmp/praxoria-" + tag + "-XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) return {};
  std::error_code ec;
  fs::copy_file(fs::path(PRAXORIA_BINARY_DIR) / "praxoria", fs::path(tmpl) / "praxoria", ec);
  return ec ? fs::path() : fs::path(tmpl);
}

// Starts `dir`/praxoria with `args` from another folder (the program finds its files
// beside itself), standard output into `dir`/out.txt and the error output into
// `dir`/err.txt, or into out.txt as well with `errToOut`. The child's pid, -1 when
// fork failed.
inline pid_t Launch(const fs::path& dir, const std::vector<std::string>& args = {},
                    bool errToOut = false) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir("/") != 0) _exit(126);
    int o = open((dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = errToOut ? o : open((dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    setenv("BROWSER", "true", 1);
    std::vector<std::string> all{(dir / "praxoria").string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Waits until the file holds `what`; its text so far.
inline std::string AwaitText(const fs::path& file, const std::string& what) {
  auto end = Clock::now() + patience;
  std::string text;
  while (Clock::now() < end) {
    text = FileText(file);
    if (text.find(what) != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return text;
}

// Waits for the whole line "`prefix`<number>" in the file (a line read while it is still
// being written would give a wrong number); the number, 0 when the line does not come.
inline int AwaitNumber(const fs::path& file, const std::string& prefix) {
  auto end = Clock::now() + patience;
  while (Clock::now() < end) {
    const std::string text = FileText(file);
    const std::size_t at = text.find(prefix);
    if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
      return std::atoi(text.c_str() + at + prefix.size());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

}  // namespace TestLaunch
