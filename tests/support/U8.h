#pragma once
// A program text as UTF-8, for comparing with literals and printing in test messages.

#include <string>
#include <string_view>

#include "base/core/RuduzedoStrings.h"

inline std::string U8(std::u16string_view s) { return RuduzedoStrings::ToUtf8(s); }
