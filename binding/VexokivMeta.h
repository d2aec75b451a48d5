#pragma once
// Assigns a text to a variable found by its designator ("Module.var", "Module.rec.field",
// "Module.arr[3]"), converting it by the variable's type:
//
//   BOOLEAN                  boolean text                          fails with 100
//   CHAR, SHORTCHAR          first character (0X when empty)       never fails
//   BYTE, SHORTINT, INTEGER  integer text within the type's range  101
//   LONGINT                  integer text                          102
//   SHORTREAL, REAL          real text within the type's range     102
//   SET                      set text ("{0,2..5}")                 103
//   pointer                  "" is nil; otherwise a designator of an exported pointer
//                            variable or field (its value is taken) or of a record type
//                            (a new instance is taken)             104
//   RuduzedoDates.Date       "YYYY-MM-DD" (or "" / "NULL": cleared) 105
//   RuduzedoDates.Time       "H:M" or "H:M:S"                      105
//   RuduzedoDates.Stamp      "YYYY-MM-DD HH:MM:SS.mmm"             105
//   other records            not assignable                        105
//   character array          the text, when it fits                106
//   any other type           not assignable                        107
//
// The text comes from configuration files, i.e. from users: a value that does not
// convert is a result code, never a trap. The variable is left unchanged then.

#include <string_view>

#include "platform/Registry.h"

namespace VexokivMeta {

constexpr int resOk = 0;
constexpr int failBoolean = 100;
constexpr int failInteger = 101;
constexpr int failLongint = 102;
constexpr int failReal = 102;
constexpr int failSet = 103;
constexpr int failPointer = 104;
constexpr int failRecord = 105;
constexpr int failString = 106;
constexpr int failType = 107;

// Looks up the designator `var` and assigns `val` with PutVal.
// Pre: var not empty (20); then the preconditions of PutVal.
int Set(std::u16string_view var, std::u16string_view val);

// Assigns `val` to the item; resOk or one of the failure codes above.
// Pre: the item is valid (20), a variable (21), exported (22).
int PutVal(Registry::Item item, std::u16string_view val);

}  // namespace VexokivMeta
