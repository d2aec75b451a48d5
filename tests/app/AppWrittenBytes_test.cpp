// The data file the program writes at start-up (the compacted file) keeps its bytes:
// the expected files were written by an earlier build of the program from the same
// inputs, so a change to reading, the manager or writing that alters a stored byte
// shows up here.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/app/AppProgram.h"

namespace {

namespace fs = apptest::fs;

class AppWrittenBytes : public apptest::Program {};

TEST_F(AppWrittenBytes, TheCompactedDataFileIsByteIdenticalToTheOneWrittenBefore) {
  const fs::path src(PRAXORIA_SOURCE_DIR);
  const fs::path written = src / "tests/app/data/written";
  struct Case {
    fs::path input, expected;
  };
  const Case cases[] = {
      {src / "app/resources/App/Beispiele/Einzelpraxis2.txt", written / "Einzelpraxis2.txt"},
      {src / "app/resources/App/Beispiele/Einzelpraxis3.txt", written / "Einzelpraxis3.txt"},
      // 50 calculations made by bench/gen_calculations.py from both examples.
      {written / "Generated50.input.txt", written / "Generated50.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.string());
    fs::remove(dir / "Kalkulationen.txt");
    const std::string input = apptest::FileText(c.input);
    ASSERT_FALSE(input.empty());
    std::ofstream(dir / "Kalkulationen.txt", std::ios::binary) << input;
    int port = Start();
    ASSERT_GT(port, 0) << apptest::FileText(dir / "err.txt");
    EXPECT_EQ(Stop(), 0);
    const std::string expected = apptest::FileText(c.expected);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Data(), expected);
  }
}

}  // namespace
