/*
 * Checks Base64Code and Base64Decode against fixed byte and text pairs in both directions, and how
 * decoding treats characters outside the alphabet.
 */
#include "base/core/RuduzedoCrypt.h"

#include <gtest/gtest.h>

using namespace RuduzedoCrypt;

TEST(RuduzedoCrypt, Base64RoundTripAndPadding) {
  struct Row {
    std::string_view bytes;
    std::u16string_view text;
  };
  const Row rows[] = {{"", u""},
                      {"f", u"Zg=="},
                      {"fo", u"Zm8="},
                      {"foo", u"Zm9v"},
                      {"foob", u"Zm9vYg=="},
                      {"fooba", u"Zm9vYmE="},
                      {"foobar", u"Zm9vYmFy"},
                      {std::string_view("\x00\xFF\xFE", 3), u"AP/+"},
                      {"Aladdin:open sesame", u"QWxhZGRpbjpvcGVuIHNlc2FtZQ=="}};
  // Each row must encode to its text and decode back to its bytes; inputs of one to six bytes
  // cover two, one and no padding characters.
  for (const auto& r : rows) {
    EXPECT_EQ(Base64Code(r.bytes), r.text);
    EXPECT_EQ(Base64Decode(r.text), r.bytes);
  }
}

TEST(RuduzedoCrypt, DecodeSkipsForeignCharactersAndStopsAtPadding) {
  EXPECT_EQ(Base64Decode(u"Zm9v\r\nYmFy"), "foobar");
  // Decoding ends at the first '=': " Zm 8=Zm9v" skips the spaces and yields "fo", and the "Zm9v"
  // after the padding adds nothing.
  EXPECT_EQ(Base64Decode(u" Zm 8=Zm9v"), "fo");
  EXPECT_EQ(Base64Decode(u"Zm9vä€"), "foo");
  EXPECT_EQ(Base64Decode(u"Z"), "");  // a lone sextet makes no byte
}
