#pragma once
// The command interpreter: calls registered commands given as text.
//
// Syntax (blanks and tabs allowed between the parts):
//   text = call { ";" call } [ ";" ]
//   call = qualident [ "(" [ arg { "," arg } ] ")" ]
//   arg  = '"' { char } '"' | "'" { char } "'" | bare
// A bare argument runs up to the next "," or ")" with surrounding blanks removed; a
// quoted one keeps everything between its quotes (no escapes). Every argument reaches
// the command as text; the command converts it. Examples:
//   RuduzedoLog.Clear
//   VexokivWebServer.ActionStart("0.0.0.0", 8080); RuduzedoLog.Info('started')
// The whole text is parsed before anything runs; the calls then run in order and the
// sequence stops at the first one that fails. A trap in a command is not caught here:
// it ends the command that called the interpreter, as any trap does.

#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"

namespace Commands {

struct Invocation {
  std::u16string command;  // the qualident
  std::vector<std::u16string> args;
};

// Parses a command text; false (and `calls` unspecified) when it does not parse.
bool Parse(std::u16string_view text, std::vector<Invocation>& calls);

// Runs a command text. Returns Registry::resOk (0) when every call succeeded, else the
// first failure: resSyntax, resUnknown (not a registered command), resArgs or the
// command's own non-zero code.
int Call(std::u16string_view text);

}  // namespace Commands
