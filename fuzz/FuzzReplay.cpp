// Replays saved inputs through a fuzz target without a fuzzer, so the committed seeds
// run as a regression test in every build: linked with one target's source, it calls the
// target once per file named on the command line or found in a directory named there.
// A trap, an uncaught trap exception or a sanitizer report ends the run as it would end
// the fuzzer. A missing path or a directory without files is an error, so a wrong
// corpus path cannot pass by running nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// The input in a buffer of exactly its size, as the fuzzer hands it over, so that the
// sanitizers see a read past its end.
bool Run(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
    return false;
  }
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), data.get());
  std::printf("replay: %s (%zu bytes)\n", file.c_str(), bytes.size());
  std::fflush(stdout);  // names the input that a crash interrupts
  LLVMFuzzerTestOneInput(data.get(), bytes.size());
  return true;
}

// The regular files of a directory in name order, so that runs repeat.
std::vector<fs::path> FilesIn(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file()) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <corpus directory or input file>...\n", argv[0]);
    return 2;
  }
  int ran = 0;
  for (int i = 1; i < argc; ++i) {
    const fs::path path(argv[i]);
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
      if (!Run(path)) return 1;
      ++ran;
      continue;
    }
    if (!fs::is_directory(path, ec)) {
      std::fprintf(stderr, "replay: no such file or directory: %s\n", argv[i]);
      return 1;
    }
    const std::vector<fs::path> files = FilesIn(path);
    if (files.empty()) {
      std::fprintf(stderr, "replay: no inputs in %s\n", argv[i]);
      return 1;
    }
    for (const fs::path& f : files) {
      if (!Run(f)) return 1;
      ++ran;
    }
  }
  std::printf("replay: %d inputs ran\n", ran);
  return 0;
}
