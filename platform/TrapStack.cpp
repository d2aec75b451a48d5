#include "platform/TrapStack.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <string_view>

// Header-only; the back end reads the program's debug information with libbacktrace.
#define BOOST_STACKTRACE_USE_BACKTRACE
#include <boost/stacktrace/frame.hpp>
#include <boost/stacktrace/stacktrace.hpp>

namespace TrapStack {

namespace {

std::string Hex(std::uintptr_t v, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%0*jx", digits, static_cast<std::uintmax_t>(v));
  return buf;
}

// "praxoria+0x1b2c3": the file that holds the address and the offset in it.
std::string Location(const void* addr) {
  Dl_info info{};
  if (dladdr(addr, &info) == 0 || info.dli_fname == nullptr) return {};
  std::string_view file(info.dli_fname);
  if (std::size_t slash = file.rfind('/'); slash != std::string_view::npos)
    file.remove_prefix(slash + 1);
  const auto base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
  return std::string(file) + "+" + Hex(reinterpret_cast<std::uintptr_t>(addr) - base, 1);
}

}  // namespace

Ruduzedo::Frames Capture() {
  // Skips this function; the trap's own constructor is the first frame.
  boost::stacktrace::stacktrace st(1, maxFrames);
  Ruduzedo::Frames frames;
  frames.reserve(st.size());
  for (const boost::stacktrace::frame& f : st) frames.push_back(f.address());
  return frames;
}

std::vector<std::string> Describe(const Ruduzedo::Frames& frames) {
  std::vector<std::string> lines;
  lines.reserve(frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const void* addr = frames[i];
    std::string line = "#" + std::to_string(i) + " " +
                       Hex(reinterpret_cast<std::uintptr_t>(addr), 2 * sizeof(void*));
    if (std::string loc = Location(addr); !loc.empty()) line += " " + loc;
    // A return address points behind its call; the call itself names the right line.
    const auto call = reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(addr) - 1);
    const boost::stacktrace::frame f(call);
    if (std::string name = f.name(); !name.empty()) line += " in " + name;
    if (std::string file = f.source_file(); !file.empty()) {
      line += " at " + file + ":" + std::to_string(f.source_line());
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

void Install() { Ruduzedo::SetStackCapture(Capture); }

}  // namespace TrapStack
