#pragma once
// Free text, taken as typed. It is refused when it is longer than an optional greatest
// length (counted in UTF-16 units, so a character beyond the Basic Multilingual Plane
// counts two) or holds a character that would not come back as typed: a control
// character (line breaks and TAB only where the text may have lines), an unpaired
// surrogate, U+FFFE or U+FFFF. Stored texts and pages drop such characters, so a
// text that held one would read differently after a restart.

#include <optional>
#include <string>
#include <string_view>

#include "base/web/RuduzedoWebValue.h"

namespace RuduzedoWebValue {

struct Text {
  using Value = std::u16string;
  int maxlength = 0;   // characters; 0: unlimited
  bool lines = false;  // TAB, CR and LF allowed (a text area)

  std::optional<Value> Parse(std::u16string_view text, std::u16string_view languages) const;
  std::u16string Format(const Value& v, std::u16string_view languages) const;
  // A character it may not hold: the language's control-character text; longer than
  // `maxlength`: the language's text with the number of characters too many.
  std::u16string Rejection(std::u16string_view text, std::u16string_view languages,
                           const Messages& m) const;
};

// The position of the first character that a text (with `lines`: a text with lines)
// may not hold, or npos.
std::size_t FirstBadChar(std::u16string_view text, bool lines);

// Whether the text is empty or holds only blanks (also no-break spaces), tabs and line
// breaks: what a mandatory field refuses.
bool Blank(std::u16string_view text);

}  // namespace RuduzedoWebValue
