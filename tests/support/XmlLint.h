#pragma once
// xmllint --valid over a document: its exit code (0: valid) and its messages in `log`;
// the files it needs are written into `dir` and removed again.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline int XmlLint(const std::string& xml, std::string& log,
                   const std::filesystem::path& dir = std::filesystem::temp_directory_path()) {
  static int count = 0;  // test programs run in parallel, and a program lints many pages
  const std::string base =
      "praxoria_xmllint_" + std::to_string(::getpid()) + "_" + std::to_string(++count);
  const auto file = dir / (base + ".xml");
  const auto out = dir / (base + ".log");
  std::ofstream(file, std::ios::binary) << xml;
  const std::string cmd =
      "xmllint --noout --valid --nonet '" + file.string() + "' >'" + out.string() + "' 2>&1";
  const int rc = std::system(cmd.c_str());
  std::ifstream in(out, std::ios::binary);
  log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::filesystem::remove(file);
  std::filesystem::remove(out);
  return rc;
}

// "" when `xml` is valid or no xmllint is there to tell; else xmllint's messages.
inline std::string XmlProblems(const std::string& xml, const std::filesystem::path& dir =
                                                           std::filesystem::temp_directory_path()) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) return {};
  std::string log;
  return XmlLint(xml, log, dir) == 0 ? std::string() : log;
}
