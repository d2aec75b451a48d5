#pragma once
// xmllint --valid over a document: its exit code (0: valid) and its messages in `log`.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline int XmlLint(const std::string& xml, std::string& log) {
  static int count = 0;  // test programs run in parallel, and a program lints many pages
  const auto dir = std::filesystem::temp_directory_path();
  const std::string base =
      "praxoria_xmllint_" + std::to_string(::getpid()) + "_" + std::to_string(++count);
  const auto file = dir / (base + ".xhtml");
  const auto out = dir / (base + ".log");
  std::ofstream(file, std::ios::binary) << xml;
  const std::string cmd =
      "xmllint --noout --valid --nonet '" + file.string() + "' >'" + out.string() + "' 2>&1";
  const int rc = std::system(cmd.c_str());
  std::ifstream in(out);
  log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::filesystem::remove(file);
  std::filesystem::remove(out);
  return rc;
}
