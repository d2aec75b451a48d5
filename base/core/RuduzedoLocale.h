#pragma once
// Language negotiation: the browser's Accept-Language text is passed down unchanged as
// the "preferred languages"; multilingual resources (`Rsrc`) and the date, number and
// message code pick the best available language for it.
//
// Language lists come from browsers, so reading them never traps and never hangs:
// items whose primary tag is empty or "*" are left out, a language keeps at most four
// tags of at most 11 characters (a longer tag and everything after it in the same
// language range are ignored), qualities are kept within 0..1, and only the first
// `maxLangItems` usable items count.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/core/Chars.h"
#include "base/core/RuduzedoLists.h"
#include "base/core/RuduzedoTypes.h"
#include "base/core/Trap.h"

namespace RuduzedoLocale {

constexpr int maxTags = 4;
constexpr std::size_t tagCapacity = 12;  // 11 characters
constexpr std::size_t fitCapacity = 12;  // a best fit has at most 11 characters
constexpr int maxLangItems = 64;

class LangNode;
using LangNodePtr = std::shared_ptr<LangNode>;

// One language of a list; in a resource its `data` or `sp` holds the value.
class LangNode : public RuduzedoLists::NodeOf<LangNode> {
 public:
  double quality = 1.0;
  std::array<Ruduzedo::Chars<tagCapacity>, maxTags> tag;  // primary tag, subtags; rest empty
  RuduzedoTypes::StrPtr sp;

  // Higher quality first; equal qualities compare equal (so AddSorted keeps insertion
  // order).
  int Compare(const RuduzedoLists::Node& x) const override;
  // Same quality and the same four tags, case-sensitive.
  bool IsEqual(const LangNode& x) const;
  // The tags joined with "-", then ";q=" and the quality with three decimals when the
  // quality is below 1.
  void StrGet(std::u16string& s) const;
  std::u16string StrGet() const;
};

// The language list of an Accept-Language text, in quality order (equal qualities in
// text order); nil when the text holds no usable item.
RuduzedoLists::ListPtr LangListNew(std::u16string_view languages);

// The first prefix (4, 3, 2, then 1 tags) of a preferred language, in preference order,
// that equals the same-length prefix of an available language (exact, case-sensitive);
// empty when there is none.
void LangBestFit(std::u16string_view preferredLanguages, std::u16string_view availableLanguages,
                 std::u16string& lang);
std::u16string LangBestFit(std::u16string_view preferredLanguages,
                           std::u16string_view availableLanguages);
template <std::size_t N>
void LangBestFit(std::u16string_view preferredLanguages, std::u16string_view availableLanguages,
                 Ruduzedo::Chars<N>& lang) {
  static_assert(N >= fitCapacity, "a best fit needs 12 characters");
  lang = LangBestFit(preferredLanguages, availableLanguages);
}

// A multilingual resource. The first language registered is the default.
struct Rsrc {
  RuduzedoLists::ListPtr list;  // of LangNode; nil until the first registration

  // The value for the preferred languages: the first node whose language starts with
  // the best fit, else the default; nil for an empty resource.
  RuduzedoTypes::AnyPtr Any(std::u16string_view preferredLanguages) const;
  // Registers `data` for exactly one language.
  void AnySet(std::u16string_view lang, RuduzedoTypes::AnyPtr data);
  // The registered languages, each node's StrGet, joined with ", ".
  void Available(std::u16string& availableLanguages) const;
  std::u16string Available() const;
  LangNodePtr Get(std::u16string_view preferredLanguages) const;
  // The node of exactly one language (pre: the text holds one language (20) with a
  // non-empty primary tag (21)); an equal node (tags and quality) is reused, otherwise
  // a new one is appended.
  LangNodePtr Set(std::u16string_view lang);
  // The text for the preferred languages; empty when there is none.
  void Str(std::u16string_view preferredLanguages, std::u16string& str) const;
  std::u16string Str(std::u16string_view preferredLanguages) const;
  void StrSet(std::u16string_view lang, std::u16string_view str);
};

// Copies `in`, replacing "^0", "^1", "^2" by p0, p1, p2; "^" followed by anything else
// is copied as it stands together with that character.
void ParamStr(std::u16string_view in, std::u16string_view p0, std::u16string_view p1,
              std::u16string_view p2, std::u16string& out);
std::u16string ParamStr(std::u16string_view in, std::u16string_view p0, std::u16string_view p1 = {},
                        std::u16string_view p2 = {});
// Into a fixed field: pre (20) that the four inputs, with one terminator each, fit.
template <std::size_t N>
void ParamStr(std::u16string_view in, std::u16string_view p0, std::u16string_view p1,
              std::u16string_view p2, Ruduzedo::Chars<N>& out) {
  Ruduzedo::Pre(in.size() + p0.size() + p1.size() + p2.size() + 4 <= N, 20);
  out = ParamStr(in, p0, p1, p2);
}

}  // namespace RuduzedoLocale
