#pragma once
// Escaping of text for XHTML pages, in one place so that every element follows the
// same rule.
//
// `Escaped` is for anything that is not markup: values the user typed, names, file
// texts, messages, ids. It escapes every `&`, `<`, `>` and `"`, handles CR LF by the
// line-break mode, writes a TAB as the reference &#9; in the modes that keep line breaks
// (crlfLn, crlfBr: a text area gives it back as it went out) and drops it in the
// one-line modes, and drops the other control characters and the code units XML does
// not allow (U+FFFE, U+FFFF, unpaired surrogates). Whatever else the text holds, the
// browser shows and submits it unchanged.
//
// `EscapedKeepingReferences` is the older rule behind `CData`: an ampersand that begins
// a character or entity reference the page can carry stays, so a text the program wrote
// with such references (&nbsp;) keeps them. Never give it user data: a typed "&amp;"
// would come back from the browser as "&".
//
// Both read the input up to its first 0X and can make a text up to six times longer.

#include <string>
#include <string_view>

#include "base/core/RuduzedoTexts.h"

namespace RuduzedoWebEscape {

// What escaping does with a line break (CR LF) of the input.
constexpr int crlfNone = 0;   // dropped
constexpr int crlfSpace = 1;  // one blank
constexpr int crlfLn = 2;     // a line break of the output
constexpr int crlfBr = 3;     // <br />

// The input up to its first 0X, the end of a string in its terminated form.
std::u16string_view Terminated(std::u16string_view s);

// Pre: mode is one of the four crlf modes (20). A line break in mode crlfLn becomes
// CR LF in the returned text and the formatter's line break when written.
std::u16string Escaped(std::u16string_view in, int mode);
void WriteEscaped(RuduzedoTexts::Formatter& f, std::u16string_view in, int mode);
// Appends what Escaped returns to `out`: for a text built of several parts without a
// string per part.
void AppendEscaped(std::u16string& out, std::u16string_view in, int mode);

std::u16string EscapedKeepingReferences(std::u16string_view in, int mode);
void WriteEscapedKeepingReferences(RuduzedoTexts::Formatter& f, std::u16string_view in, int mode);

}  // namespace RuduzedoWebEscape
