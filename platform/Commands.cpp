/*
 * Turns a command text into a list of invocations and runs them through the registry. A private
 * recursive-descent `Parser` keeps one cursor `pos_` over the text. `Text` reads calls separated
 * by ";", `CallPart` reads one qualident, and `Args` and `Arg` read the argument list. `Call`
 * parses the whole text first, then runs each call in order.
 */
#include "platform/Commands.h"

namespace Commands {

namespace {

// A command text is configuration input: bounded so that a runaway line cannot make
// the interpreter collect without end.
constexpr std::size_t maxArgs = 64;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Besides ASCII letters, digits and "_", every code unit from 0xC0 up counts, so a name such as
// "Café" is one identifier.
bool IsIdentChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'_' || c >= 0xC0;
}

class Parser {
 public:
  explicit Parser(std::u16string_view t) : t_(t) {}

  // A trailing ";" is accepted: after it the blanks are skipped and the loop ends at the end of
  // the text. Text that is empty or only blanks gives no calls and so returns false.
  bool Text(std::vector<Invocation>& calls) {
    calls.clear();
    SkipBlanks();
    while (pos_ < t_.size()) {
      Invocation inv;
      if (!CallPart(inv)) return false;
      calls.push_back(std::move(inv));
      SkipBlanks();
      if (pos_ == t_.size()) break;
      if (t_[pos_] != u';') return false;
      ++pos_;
      SkipBlanks();
    }
    return !calls.empty();
  }

 private:
  std::u16string_view t_;
  std::size_t pos_ = 0;

  void SkipBlanks() {
    while (pos_ < t_.size() && IsBlank(t_[pos_])) ++pos_;
  }

  // Appends instead of assigning, so `CallPart` can build "Module.name" in one string.
  bool Ident(std::u16string& out) {
    std::size_t beg = pos_;
    while (pos_ < t_.size() && IsIdentChar(t_[pos_])) ++pos_;
    if (pos_ == beg) return false;
    out.append(t_.substr(beg, pos_ - beg));
    return true;
  }

  // No blank may stand around the dot, and only one dot is read. "A.b.c" stops after "A.b", and
  // `Text` then fails on the "." where it needs ";".
  bool CallPart(Invocation& inv) {
    if (!Ident(inv.command)) return false;
    if (pos_ >= t_.size() || t_[pos_] != u'.') return false;
    inv.command.push_back(u'.');
    ++pos_;
    if (!Ident(inv.command)) return false;
    SkipBlanks();
    if (pos_ < t_.size() && t_[pos_] == u'(') return Args(inv.args);
    return true;
  }

  bool Args(std::vector<std::u16string>& args) {
    ++pos_;  // "("
    SkipBlanks();
    if (pos_ < t_.size() && t_[pos_] == u')') {
      ++pos_;
      return true;
    }
    for (;;) {
      // The count is checked before each argument is read, so exactly `maxArgs` arguments parse
      // and one more fails.
      if (args.size() == maxArgs) return false;
      std::u16string a;
      if (!Arg(a)) return false;
      args.push_back(std::move(a));
      SkipBlanks();
      if (pos_ >= t_.size()) return false;
      char16_t c = t_[pos_++];
      if (c == u')') return true;
      if (c != u',') return false;
      SkipBlanks();
    }
  }

  // A quoted argument ends at the next quote of the same kind, so 'say "hi"' keeps its inner
  // double quotes. After the closing quote only blanks may come before "," or ")".
  bool Arg(std::u16string& a) {
    if (pos_ >= t_.size()) return false;
    char16_t q = t_[pos_];
    if (q == u'"' || q == u'\'') {
      std::size_t close = t_.find(q, pos_ + 1);
      if (close == std::u16string_view::npos) return false;
      a.assign(t_.substr(pos_ + 1, close - pos_ - 1));
      pos_ = close + 1;
      return true;
    }
    std::size_t beg = pos_;
    while (pos_ < t_.size() && t_[pos_] != u',' && t_[pos_] != u')') ++pos_;
    std::size_t end = pos_;
    while (end > beg && IsBlank(t_[end - 1])) --end;
    // An empty bare argument such as the middle one in "(a,,b)" makes the text fail.
    if (end == beg) return false;
    a.assign(t_.substr(beg, end - beg));
    return true;
  }
};

}  // namespace

bool Parse(std::u16string_view text, std::vector<Invocation>& calls) {
  return Parser(text).Text(calls);
}

// A name that resolves to a variable, a type or nothing gives resUnknown. Calls that ran before a
// failing one keep their effects.
int Call(std::u16string_view text) {
  std::vector<Invocation> calls;
  if (!Parse(text, calls)) return Registry::resSyntax;
  for (const Invocation& inv : calls) {
    Registry::Item it = Registry::Lookup(inv.command);
    if (it.kind != Registry::Kind::procedure) return Registry::resUnknown;
    int res = it.Call(inv.args);
    if (res != Registry::resOk) return res;
  }
  return Registry::resOk;
}

}  // namespace Commands
