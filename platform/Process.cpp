#include "platform/Process.h"

#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/Utf8Names.h"

namespace Process {

namespace {

std::u16string paramText;
bool developer = false;
std::string argv0;
std::string mistake;

struct Paths {
  std::u16string exe, folder, name;
};

const Paths& GetPaths() {
  static const Paths p = [] {
    Paths r;
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string exe;
    if (n > 0) {
      exe.assign(buf, static_cast<std::size_t>(n));
    } else if (realpath(argv0.c_str(), buf) != nullptr) {
      exe = buf;
    } else {
      exe = argv0;
    }
    std::size_t slash = exe.rfind('/');
    std::string folder = slash == std::string::npos ? "." : exe.substr(0, slash);
    if (folder.empty()) folder = "/";
    r.exe = FromUtf8(exe);
    r.folder = FromUtf8(folder);
    r.name = FromUtf8(slash == std::string::npos ? exe : exe.substr(slash + 1));
    return r;
  }();
  return p;
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view rest(path);
  while (!rest.empty()) {
    std::size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (dir.empty()) continue;
    std::string full = dir + "/" + program;
    if (access(full.c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Runs argv[0] (searched on the PATH) detached: a child forks the real process and
// exits at once, so the grandchild is adopted by init and never becomes our zombie.
// Returns once the grandchild has replaced itself by the program: until its exec it
// holds every descriptor of ours (closed on exec), and with them the locks on the data
// file, which must not outlive this process when it is killed.
bool SpawnDetached(const std::vector<std::string>& args, bool searchPath) {
  if (args.empty()) return false;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (child == 0) {
    close(fds[0]);
    pid_t grand = fork();
    if (grand == 0) {
      // Keeps the write end: the exec closes it, which tells the parent.
      setsid();
      if (searchPath) {
        execvp(argv[0], argv.data());
      } else {
        execv(argv[0], argv.data());
      }
      _exit(127);
    }
    char ok = grand > 0 ? 1 : 0;
    [[maybe_unused]] ssize_t w = write(fds[1], &ok, 1);
    _exit(0);
  }
  close(fds[1]);
  char ok = 0;
  ssize_t r = 0;
  do {
    r = read(fds[0], &ok, 1);
  } while (r < 0 && errno == EINTR);
  // The end of the pipe: the child has exited and the grandchild has exec'd (or died).
  for (char rest = 0;;) {
    const ssize_t n = read(fds[0], &rest, 1);
    if (n > 0 || (n < 0 && errno == EINTR)) continue;
    break;
  }
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return r == 1 && ok == 1;
}

}  // namespace

Request Init(int argc, const char* const* argv) {
  paramText.clear();
  developer = false;
  mistake.clear();
  bool help = false, version = false;
  if (argc > 0 && argv[0] != nullptr) argv0 = argv[0];
  for (int i = 1; i < argc; ++i) {
    std::string_view a(argv[i]);
    if (a == "/DEV") {
      developer = true;
    } else if (a == "/PAR" && i + 1 < argc) {
      paramText = FromUtf8(argv[++i]);
    } else if (a == "--help" || a == "-h") {
      help = true;
    } else if (a == "--version") {
      version = true;
    } else if (mistake.empty()) {
      // Not skipped: a mistyped switch would otherwise start the program without it.
      mistake = a.empty() ? std::string("\"\"") : std::string(a);
    }
  }
  if (!mistake.empty()) return Request::mistake;
  if (help) return Request::help;
  return version ? Request::version : Request::run;
}

const std::string& Mistake() { return mistake; }

const std::u16string& ParamText() { return paramText; }
bool Developer() { return developer; }
const std::u16string& AppName() { return GetPaths().name; }
const std::u16string& AppFolder() { return GetPaths().folder; }
const std::u16string& ExePath() { return GetPaths().exe; }

std::vector<std::u16string> SplitCommandLine(std::u16string_view text) {
  std::vector<std::u16string> out;
  std::u16string cur;
  bool inQuote = false, have = false;
  for (char16_t c : text) {
    if (c == u'"') {
      inQuote = !inQuote;
      have = true;
    } else if ((c == u' ' || c == u'\t') && !inQuote) {
      if (have) out.push_back(std::move(cur));
      cur.clear();
      have = false;
    } else {
      cur.push_back(c);
      have = true;
    }
  }
  if (have) out.push_back(std::move(cur));
  return out;
}

bool StartSelf(const std::vector<std::u16string>& args) {
  std::vector<std::string> a{ToUtf8(ExePath())};
  for (const auto& s : args) a.push_back(ToUtf8(s));
  return SpawnDetached(a, false);
}

bool HasDesktop() {
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(var);
    if (v != nullptr && *v != '\0') return true;
  }
  return false;
}

Opened OpenUrl(std::u16string_view url, bool say) {
  std::string u = ToUtf8(url);
  // Without a graphical session xdg-open finds no browser (or starts a text browser on
  // the program's own terminal), so the user would never learn the address.
  if (HasDesktop() && OnPath("xdg-open") && SpawnDetached({"xdg-open", u}, true))
    return Opened::xdgOpen;
  const char* browser = std::getenv("BROWSER");
  if (browser != nullptr && *browser != '\0' && SpawnDetached({browser, u}, true))
    return Opened::browserVar;
  if (!say) return Opened::printed;
  std::printf("Open %s in your browser\n", u.c_str());
  std::fflush(stdout);
  return Opened::printed;
}

std::string ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::u16string FromUtf8(std::string_view s) { return Utf8Names::Decode(s); }

void ReleaseFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace Process
