/*
 * Checks the host utilities. The terminal log sink turns UTF-16 pieces into UTF-8 lines in a stdio
 * file. The clock gives valid local and UTC stamps, a valid UTC date and ticks that do not go
 * backwards.
 */
#include "binding/VexokivHostUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace {

// Flushes first so the buffered bytes reach the file, then rewinds and reads to EOF.
std::string Contents(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  int c;
  while ((c = std::fgetc(f)) != EOF) s.push_back(static_cast<char>(c));
  return s;
}

TEST(VexokivHostUtil, TerminalLogWritesUtf8Lines) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  {
    auto log = VexokivHostUtil::LogNew(f);
    log->Str(u"WebServer started on 0.0.0.0:");
    log->Int(8080);
    log->Ln();
    log->Char(u'\u00e4');
    log->Char(u'\xD83D');  // a surrogate pair given one half at a time
    log->Char(u'\xDE00');
    log->Tab();
    log->Bool(true);
    log->Ln();
    log->Str(u"unterminated");
  }  // the last line is written when the sink goes
  // The two surrogate halves come out as one four-byte sequence, so a high half given alone waits
  // for the next Char; Bool writes $TRUE.
  EXPECT_EQ(Contents(f),
            "WebServer started on 0.0.0.0:8080\n\xC3\xA4\xF0\x9F\x98\x80\t$TRUE\nunterminated");
  std::fclose(f);
}

TEST(VexokivHostUtil, ClockGivesValidStampsOfTheSystemTime) {
  auto c = VexokivHostUtil::ClockNew();
  RuduzedoDates::Stamp local, utc;
  c->Local(local);
  c->Utc(utc);
  EXPECT_TRUE(local.Valid());
  EXPECT_TRUE(utc.Valid());
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  // Only the year is compared with gmtime, since it is the field least likely to change between
  // the two readings.
  EXPECT_EQ(utc.year, tm.tm_year + 1900);
  RuduzedoDates::Date d;
  c->UtcDate(d);
  EXPECT_TRUE(d.Valid());
  // Two readings in a row: the second may equal the first but must not be smaller.
  int64_t t0 = c->Ticks();
  EXPECT_GE(c->Ticks(), t0);
}

}  // namespace
