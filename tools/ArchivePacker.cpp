// Appends the resource archive to the linked program:
//   praxoria_pack <linked program> <resource folder> <output>
// Every regular file under the resource folder is packed with its path relative to that
// folder. The output is written beside itself and renamed, so a failed run leaves no
// half-written program. Format: see binding/VexokivArchive.h.

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

// The format and the name conversion are shared with the program through these
// self-contained headers.
#include "binding/VexokivArchive.h"
#include "platform/Utf8Names.h"

namespace fs = std::filesystem;

namespace {

struct Item {
  std::u16string location, name;
  fs::path file;
  uint32_t offset = 0, length = 0;
  int time[6] = {};
};

// In the reader's order of names.
bool FoldedLess(const std::u16string& a, const std::u16string& b) {
  return VexokivArchive::CompareFolded(a, b) < 0;
}

void U32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Text(std::vector<uint8_t>& out, const std::u16string& s) {
  for (char16_t c : s) {
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
}

bool ReadFile(const fs::path& p, std::vector<uint8_t>& bytes) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

void ModTime(const fs::path& p, int t[6]) {
  struct stat st {};
  if (stat(p.c_str(), &st) != 0) return;
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  int v[6] = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  std::copy(v, v + 6, t);
}

// The resource files grouped by location; each group in descending folded name order,
// so that the reader's head insertion makes its lists ascending.
std::vector<Item> Collect(const fs::path& root) {
  std::map<std::u16string, std::vector<Item>> byLocation;
  for (const auto& de : fs::recursive_directory_iterator(root)) {
    if (!de.is_regular_file()) continue;
    fs::path rel = fs::relative(de.path(), root);
    Item it;
    it.file = de.path();
    it.name = Utf8Names::Decode(rel.filename().string());
    std::string loc = rel.parent_path().generic_string();
    it.location = Utf8Names::Decode(loc);
    ModTime(de.path(), it.time);
    byLocation[it.location].push_back(it);
  }
  std::vector<Item> items;
  for (auto& [loc, group] : byLocation) {
    std::sort(group.begin(), group.end(),
              [](const Item& a, const Item& b) { return FoldedLess(b.name, a.name); });
    items.insert(items.end(), group.begin(), group.end());
  }
  return items;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: praxoria_pack <linked program> <resource folder> <output>\n";
    return 2;
  }
  const fs::path program = argv[1], resources = argv[2], output = argv[3];
  std::vector<uint8_t> out;
  if (!ReadFile(program, out)) {
    std::cerr << "praxoria_pack: cannot read " << program << "\n";
    return 1;
  }
  std::vector<Item> items = fs::is_directory(resources) ? Collect(resources) : std::vector<Item>{};
  for (Item& it : items) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(it.file, bytes)) {
      std::cerr << "praxoria_pack: cannot read " << it.file << "\n";
      return 1;
    }
    it.offset = static_cast<uint32_t>(out.size());
    it.length = static_cast<uint32_t>(bytes.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  if (out.size() > UINT32_MAX - 1024) {  // offsets are 32-bit
    std::cerr << "praxoria_pack: program and resources exceed 4 GiB\n";
    return 1;
  }
  const auto tableOffset = static_cast<uint32_t>(out.size());
  U32(out, static_cast<uint32_t>(items.size()));
  for (const Item& it : items) {
    Text(out, it.location);
    Text(out, it.name);
    U32(out, it.offset);
    U32(out, it.length);
    for (int v : it.time) U32(out, static_cast<uint32_t>(v));
  }
  U32(out, VexokivArchive::magic);
  U32(out, VexokivArchive::version);
  U32(out, tableOffset);

  fs::path tmp = output;
  tmp += ".tmp";
  {
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!o) {
      std::cerr << "praxoria_pack: cannot write " << tmp << "\n";
      return 1;
    }
  }
  fs::permissions(tmp, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  fs::rename(tmp, output);
  return 0;
}
