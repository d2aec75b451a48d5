#pragma once
// A tokenizer driven by pluggable patterns, over strings, texts and byte files.
//
// A pattern is asked about a growing candidate and answers 0 (cannot be this token),
// 1 (still possible) or 2 (complete without the newest character). The scanner reads
// until no pattern is still possible; among completed patterns the first to complete
// wins, and a later one replaces it only with a strictly higher priority (ties on the
// same character go to the lower slot). Input without any match yields one character.

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "base/core/Chars.h"
#include "base/core/RuduzedoFileMappers.h"
#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoTexts.h"

namespace RuduzedoScanners {

// ---- Character readers ----

class Reader {
 public:
  char16_t ch = 0;   // the last character read
  bool end = false;  // the last read found nothing left

  virtual ~Reader() = default;
  virtual int Pos() const = 0;
  virtual void PosSet(int pos) = 0;
  virtual void Read() = 0;
};
using ReaderPtr = std::shared_ptr<Reader>;

// Over a private copy of a string.
class ReString : public Reader {
 public:
  int pos = 0;
  std::u16string s;

  void Set(std::u16string_view string);  // copies and restarts at 0
  int Pos() const override { return pos; }
  void PosSet(int pos) override;  // pre: 0 <= pos <= length (20)
  void Read() override;
};

// Over a text reader.
class ReText : public Reader {
 public:
  RuduzedoTexts::ReaderPtr rd;

  int Pos() const override;
  void PosSet(int pos) override;
  void Read() override;
};

// Over a byte reader, through a charset; positions are byte positions.
class ReFile : public Reader {
 public:
  RuduzedoFiles::ReaderPtr rd;
  int rdMaxPos = 0;                         // end position; 0 = up to the end of the file
  RuduzedoFileMappers::CharsetPtr charset;  // UTF-8 when nil

  int Pos() const override;
  void PosSet(int pos) override;
  void Read() override;
};

// ---- Patterns ----

constexpr int matchNo = 0;        // cannot be this token
constexpr int matchMore = 1;      // still possible, give more
constexpr int matchComplete = 2;  // the candidate without its newest character

class Pattern {
 public:
  Ruduzedo::Chars<64> name;
  int priority = 0;
  bool disabled = false;
  bool skip = false;  // tokens of this pattern are passed over by `Scan`

  virtual ~Pattern() = default;
  // `s` holds the candidate so far; `pos` is the index of its newest character.
  virtual int Match(std::u16string_view s, int pos) = 0;
};
using PatternPtr = std::shared_ptr<Pattern>;

// Any single character.
class PaAny : public Pattern {
 public:
  int Match(std::u16string_view s, int pos) override;
};

// An optional "+" or "-" followed by one or more digits.
class PaInteger : public Pattern {
 public:
  int Match(std::u16string_view s, int pos) override;
};

// A letter (ASCII or Latin-1) followed by letters, digits and "_".
class PaWord : public Pattern {
 public:
  int Match(std::u16string_view s, int pos) override;
};

// ---- Scanner ----

constexpr int maxPatterns = 32;
constexpr int maxCandidate = 8191;  // characters read for one token at most

// A value record: copies share the reader (and the patterns).
struct Scanner {
  ReaderPtr rd;
  std::array<PatternPtr, maxPatterns> pattern;
  PatternPtr match;    // the pattern of the last token; nil for a single unmatched character
  std::u16string val;  // the last token's text

  void ConnectTo(ReaderPtr r);  // also forgets the last token
  PatternPtr Pattern(std::u16string_view name) const;
  // Stores `pa` under `name` in the slot already holding that name, else in the first
  // empty slot. Pre: pa not nil (20), name not empty (21). Post: a slot was free (60).
  void PatternAdd(const PatternPtr& pa, std::u16string_view name);
  void PatternRemove(std::u16string_view name);
  // The next token whose pattern is not marked `skip`.
  void Scan();
  // The next token. Pre: a reader is connected (20).
  void ScanPattern();
};

}  // namespace RuduzedoScanners
