/*
 * Tokenizes characters from interchangeable readers (a copied string, a text reader, or a byte
 * reader decoded by a charset) using patterns held in a fixed table of slots. ScanPattern reads
 * one character and feeds the growing candidate to each enabled pattern. It keeps only the
 * patterns still answering more and records the best completed one in match and val. It then
 * rewinds the reader so that the character that ended the token starts the next scan, and Scan
 * repeats ScanPattern past skip patterns.
 */
#include "base/core/RuduzedoScanners.h"

#include <vector>

#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"

namespace RuduzedoScanners {

// ---- Readers ----

void ReString::Set(std::u16string_view string) {
  s.assign(string);
  pos = 0;
  ch = 0;
  end = false;
}

void ReString::PosSet(int p) {
  Ruduzedo::Pre(p >= 0 && p <= static_cast<int>(s.size()), 20);
  pos = p;
}

void ReString::Read() {
  // Reading past the last character sets end and clears ch without moving pos, so repeated reads
  // at the end keep reporting end.
  end = pos >= static_cast<int>(s.size());
  if (end) {
    ch = 0;
    return;
  }
  ch = s[pos];
  ++pos;
}

int ReText::Pos() const { return rd->Pos(); }

void ReText::PosSet(int pos) { rd->PosSet(pos); }

void ReText::Read() { end = !rd->Read(ch); }

int ReFile::Pos() const { return rd->Pos(); }

void ReFile::PosSet(int pos) { rd->PosSet(pos); }

void ReFile::Read() {
  int before = rd->Pos();
  // With rdMaxPos set, reading stops at that byte position as if the file ended there; 0 means no
  // limit.
  if (rdMaxPos > 0 && before >= rdMaxPos) {
    ch = 0;
    end = true;
    return;
  }
  if (!charset) charset = std::make_shared<RuduzedoFileMappers::ChUtf8>();
  ch = charset->Read(*rd);
  // Only a read that took no byte is the end; a sequence cut short still counts.
  end = rd->Pos() == before;
  if (end) ch = 0;
}

// ---- Generic patterns ----

namespace {

using RuduzedoStrings::IsDigit;

bool IsLetter(char16_t c) {
  constexpr char16_t latin1LettersBeg = 192, latin1LettersEnd = 255;
  constexpr char16_t times = 215, divide = 247;
  // ASCII letters, plus the Latin-1 codes 192 to 255 except the two named times and divide.
  if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) return true;
  return c >= latin1LettersBeg && c <= latin1LettersEnd && c != times && c != divide;
}

}  // namespace

int PaAny::Match(std::u16string_view, int pos) { return pos == 0 ? matchMore : matchComplete; }

int PaInteger::Match(std::u16string_view s, int pos) {
  char16_t c = s[pos];
  if (pos == 0) return IsDigit(c) || c == u'+' || c == u'-' ? matchMore : matchNo;
  if (IsDigit(c)) return matchMore;
  // Example: on "-5x" the sign and the 5 answer more, and x completes "-5"; on "-x" the x follows
  // a sign, so the answer is no.
  return IsDigit(s[pos - 1]) ? matchComplete : matchNo;  // a lone sign is no integer
}

int PaWord::Match(std::u16string_view s, int pos) {
  char16_t c = s[pos];
  if (pos == 0) return IsLetter(c) ? matchMore : matchNo;
  return IsLetter(c) || IsDigit(c) || c == u'_' ? matchMore : matchComplete;
}

// ---- Scanner ----

void Scanner::ConnectTo(ReaderPtr r) {
  rd = std::move(r);
  match = nullptr;
  val.clear();
}

PatternPtr Scanner::Pattern(std::u16string_view name) const {
  for (const auto& pa : pattern) {
    if (pa && pa->name == name) return pa;
  }
  return nullptr;
}

void Scanner::PatternAdd(const PatternPtr& pa, std::u16string_view name) {
  Ruduzedo::Pre(pa != nullptr, 20);
  Ruduzedo::Pre(!name.empty(), 21);
  int slot = -1;
  // A pattern already stored under this name is replaced in its own slot before any empty slot is
  // considered; the name is written into the shared pattern object itself.
  for (int i = 0; i < maxPatterns && slot < 0; ++i) {
    if (pattern[i] && pattern[i]->name == name) slot = i;
  }
  for (int i = 0; i < maxPatterns && slot < 0; ++i) {
    if (!pattern[i]) slot = i;
  }
  Ruduzedo::Post(slot >= 0, 60);
  pa->name = name;
  pattern[slot] = pa;
}

void Scanner::PatternRemove(std::u16string_view name) {
  for (auto& pa : pattern) {
    if (pa && pa->name == name) pa = nullptr;
  }
}

namespace {

constexpr int logTraceLevel = 10;  // above every ordinary level: a developer's switch

void TraceMatch(const Scanner& sc) {
  if (!sc.match || !RuduzedoLog::log || RuduzedoLog::log->level <= logTraceLevel) return;
  std::u16string msg = sc.match->name.Str();
  msg += u" ";
  msg += sc.val;
  RuduzedoLog::log->Debug(u"RuduzedoScanners.Scanner.ScanPattern", msg);
}

}  // namespace

void Scanner::ScanPattern() {
  Ruduzedo::Pre(rd != nullptr, 20);
  match = nullptr;
  val.clear();
  int start = rd->Pos();
  rd->Read();
  if (rd->end) return;

  std::vector<PatternPtr> active;
  for (const auto& pa : pattern) {
    if (pa && !pa->disabled) active.push_back(pa);
  }
  std::u16string candidate;
  int matchEnd = start;  // the position before the character that ended the match
  int before = start;
  while (!active.empty()) {
    candidate.push_back(rd->ch);
    int index = static_cast<int>(candidate.size()) - 1;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < active.size(); ++i) {
      const PatternPtr& pa = active[i];
      // A complete answer covers the candidate without its newest character, so val takes index
      // characters and matchEnd is the position before that character was read.
      int answer = pa->Match(candidate, index);
      if (answer == matchMore) {
        active[kept++] = pa;
        continue;
      }
      if (answer != matchComplete) continue;
      // Strictly greater priority is required, so an earlier completion, or a lower slot
      // completing on the same character, keeps the match.
      if (!match || pa->priority > match->priority) {
        match = pa;
        val.assign(candidate, 0, index);
        matchEnd = before;
      }
    }
    active.resize(kept);
    if (active.empty() || static_cast<int>(candidate.size()) >= maxCandidate) break;
    before = rd->Pos();
    rd->Read();
    if (rd->end) break;
  }

  if (match) {
    // Rewinds to just before the character that ended the match, so the next scan reads it again.
    rd->PosSet(matchEnd);
  } else {  // no pattern: exactly one character
    rd->PosSet(start);
    rd->Read();
    val.assign(1, rd->ch);
  }
  TraceMatch(*this);
}

void Scanner::Scan() {
  do {
    // A token that no pattern matched leaves match nil, which ends the loop.
    ScanPattern();
  } while (match && match->skip);
}

}  // namespace RuduzedoScanners
