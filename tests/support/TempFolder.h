#pragma once
// Folders of a test's own below /tmp.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>

#include "base/core/RuduzedoStrings.h"
#include "binding/VexokivHostFiles.h"
#include "host/VexohostFiles.h"

// A new, empty folder "/tmp/<prefix>-XXXXXX"; an empty path when it could not be made.
inline std::filesystem::path TempFolder(const std::string& prefix) {
  std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) return {};
  return tmpl;
}

// A test with a new, empty folder of its own, `dir`, removed after the test.
class TempFolderTest : public ::testing::Test {
 protected:
  explicit TempFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}
  void SetUp() override {
    dir = TempFolder(prefix_);
    ASSERT_FALSE(dir.empty()) << prefix_;
  }
  void TearDown() override {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }

  std::filesystem::path dir;

 private:
  std::string prefix_;
};

// The same, and the host's files are the folder's during the test.
class HostFolderTest : public TempFolderTest {
 protected:
  using TempFolderTest::TempFolderTest;
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TempFolderTest::SetUp());
    VexohostFiles::Set(VexokivHostFiles::NewAt(RuduzedoStrings::FromUtf8(dir.string()), nullptr));
  }
  void TearDown() override {
    VexohostFiles::Set(nullptr);
    TempFolderTest::TearDown();
  }
};
