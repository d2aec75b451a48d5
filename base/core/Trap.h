#pragma once
// The one exception type of the program. A trap means a programming error: a violated
// contract, a text too long for its field, a failed type guard or an index out of range.
// It aborts the current command or request; the event loop catches it per action,
// hands it to the trap reporter and keeps running. Expected failures (bad input, a
// missing file) are result codes and messages, never traps.
//
// A trap keeps what its report needs: the code, the text, the values the trap site
// hands over (a key, a length, a capacity) and the return addresses of the stack where
// it was raised. The stack is taken by the capture that the platform installs
// (`SetStackCapture`); without one, traps carry no stack.

#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace Ruduzedo {

// Trap code families.
constexpr int trapPreFirst = 20, trapPreLast = 59;
constexpr int trapPostFirst = 60, trapPostLast = 99;
constexpr int trapInvFirst = 100, trapInvLast = 120;
constexpr int trapNotImplemented = 126;
// Codes without a number in a contract: fixed-capacity text overflow, failed type
// guard and index out of range.
constexpr int trapStringTooLong = 200;
constexpr int trapTypeGuard = 201;
constexpr int trapIndexRange = 202;

// One value a trap site hands to the report, as text.
struct TrapValue {
  std::string name, value;
};
using TrapValues = std::vector<TrapValue>;
// Return addresses, innermost first.
using Frames = std::vector<const void*>;
using StackCapture = Frames (*)();

// Installs the capture that every trap made from now on runs; nullptr: none.
void SetStackCapture(StackCapture capture);

class Trap : public std::exception {
 public:
  Trap(int code, std::string text, TrapValues values = {});
  int Code() const noexcept { return code_; }
  const char* what() const noexcept override { return text_.c_str(); }
  const TrapValues& Values() const noexcept { return *values_; }
  // Where the trap was made; empty without an installed capture.
  const Frames& Stack() const noexcept { return *stack_; }

 private:
  int code_;
  std::string text_;
  // Shared: an exception is copied on its way up, the data are not.
  std::shared_ptr<const TrapValues> values_;
  std::shared_ptr<const Frames> stack_;
};

[[noreturn]] void Halt(int code, std::string text);
[[noreturn]] void Halt(int code, std::string text, TrapValues values);

// Contract checks: `Pre` for preconditions (20..59), `Post` for postconditions
// (60..99), `Inv` for invariants (100..120).
inline void Pre(bool ok, int code) {
  if (!ok) Halt(code, "precondition violated");
}
inline void Post(bool ok, int code) {
  if (!ok) Halt(code, "postcondition violated");
}
inline void Inv(bool ok, int code) {
  if (!ok) Halt(code, "invariant violated");
}
[[noreturn]] inline void NotImplemented() { Halt(trapNotImplemented, "not yet implemented"); }
inline void IndexCheck(bool ok) {
  if (!ok) Halt(trapIndexRange, "index out of range");
}
inline void TypeGuard(bool ok) {
  if (!ok) Halt(trapTypeGuard, "type guard failed");
}

// Downcast of a shared reference that traps when the object has another type.
template <class T, class U>
auto Guard(const U& p) {
  auto q = std::dynamic_pointer_cast<T>(p);
  TypeGuard(q != nullptr || p == nullptr);
  return q;
}

}  // namespace Ruduzedo
