/*
 * Tests the helpers that the Log and Clock interfaces build on their abstract members. Every text
 * form of Log reaches the output through Char and Ln only. The date and time getters of Clock cut
 * their fields from the stamps that Local and Utc fill.
 */
#include "host/VexohostUtil.h"

#include <gtest/gtest.h>

namespace {

class TextLog : public VexohostUtil::Log {
 public:
  std::u16string text;
  void Char(char16_t ch) override { text.push_back(ch); }
  void Ln() override { text += u"\r\n"; }
};

TEST(VexohostUtil, LogHelpersWriteTheTextForms) {
  TextLog l;
  l.Bool(true);
  l.Tab();
  l.Bool(false);
  l.Ln();
  l.Int(-42);
  l.Char(u' ');
  // 0x3D has bits 0, 2, 3, 4 and 5 set, and the consecutive run from 2 to 5 is written as the
  // range "2..5".
  l.Set(0x3Du);  // {0, 2, 3, 4, 5}
  l.Char(u' ');
  l.Real(2.5, 2);
  l.Str(u" \u00e4");
  EXPECT_EQ(l.text, u"$TRUE\t$FALSE\r\n-42 {0,2..5} 2.50 \u00e4");
}

class FixedClock : public VexohostUtil::Clock {
 public:
  void Local(RuduzedoDates::Stamp& s) override { s = {2008, 3, 7, 14, 5, 9, 42}; }
  int64_t Ticks() override { return 0; }
  // The UTC stamp is one hour behind the local one, so the test can tell which stamp each getter
  // read.
  void Utc(RuduzedoDates::Stamp& s) override { s = {2008, 3, 7, 13, 5, 9, 42}; }
};

TEST(VexohostUtil, ClockSplitsStampsIntoDateAndTime) {
  FixedClock c;
  RuduzedoDates::Date d;
  RuduzedoDates::Time t;
  c.LocalDate(d);
  c.LocalTime(t);
  EXPECT_EQ(d, (RuduzedoDates::Date{2008, 3, 7}));
  EXPECT_EQ(t, (RuduzedoDates::Time{14, 5, 9}));
  c.UtcDate(d);
  c.UtcTime(t);
  EXPECT_EQ(d, (RuduzedoDates::Date{2008, 3, 7}));
  EXPECT_EQ(t, (RuduzedoDates::Time{13, 5, 9}));
}

}  // namespace
