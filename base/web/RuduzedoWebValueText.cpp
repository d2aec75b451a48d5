/*
 * Checks free text for characters that would not survive storage and for excess length, while
 * Parse and Format pass the text through unchanged. Rejection asks FirstBadChar first, then
 * compares the UTF-16 length with maxlength.
 */
#include "base/web/RuduzedoWebValueText.h"

#include "base/core/RuduzedoLocale.h"
#include "base/core/RuduzedoStrings.h"
#include "base/web/RuduzedoWebElementsForms.h"

namespace RuduzedoWebValue {

namespace {

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool IsControl(char16_t c, bool lines) {
  if (lines && (c == u'\t' || c == u'\r' || c == u'\n')) return false;
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::size_t FirstBadChar(std::u16string_view text, bool lines) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // Below U+00A0 only control characters can be refused; surrogates and U+FFFE/U+FFFF lie above,
    // so the later checks are skipped.
    if (c < 0xA0) {
      if (IsControl(c, lines)) return i;
      continue;
    }
    if (c == 0xFFFE || c == 0xFFFF || IsLow(c)) return i;
    if (!IsHigh(c)) continue;
    // A high surrogate at the end, or followed by anything but a low one, is unpaired; a valid
    // pair is stepped over whole, so its low half never meets the IsLow check.
    if (i + 1 == text.size() || !IsLow(text[i + 1])) return i;
    ++i;  // a whole pair
  }
  return std::u16string_view::npos;
}

bool Blank(std::u16string_view text) {
  for (char16_t c : text) {
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != u'\u00A0') return false;
  }
  return true;
}

std::optional<Text::Value> Text::Parse(std::u16string_view text, std::u16string_view) const {
  return Value(text);
}

std::u16string Text::Format(const Value& v, std::u16string_view) const { return v; }

std::u16string Text::Rejection(std::u16string_view text, std::u16string_view,
                               const Messages& m) const {
  if (FirstBadChar(text, lines) != std::u16string_view::npos)
    return std::u16string(m.control.Str());
  const int len = static_cast<int>(text.size());
  // Example: maxlength 10 and 13 units give the message the number 3.
  if (maxlength <= 0 || len <= maxlength) return {};
  return RuduzedoLocale::ParamStr(m.textarea.Str(), RuduzedoStrings::IntToStr(len - maxlength));
}

}  // namespace RuduzedoWebValue
