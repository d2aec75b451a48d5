#pragma once
// Base64 (RFC 4648 alphabet, "=" padding, no line breaks).

#include <string>
#include <string_view>

namespace RuduzedoCrypt {

// Bytes to text: four characters for every three bytes, the last group padded with "=".
std::u16string Base64Code(std::string_view bytes);
void Base64Code(std::string_view bytes, std::u16string& s);
// Text to bytes: stops at the first "=", skips characters outside the alphabet.
std::string Base64Decode(std::u16string_view s);
void Base64Decode(std::u16string_view s, std::string& bytes);

}  // namespace RuduzedoCrypt
