#include "base/core/RuduzedoLocale.h"

#include <algorithm>

#include "base/core/RuduzedoStrings.h"

namespace RuduzedoLocale {

namespace {

using RuduzedoLists::ListPtr;
using RuduzedoLists::Node;

// Words longer than this are of no use (a tag holds 11 characters, a quality a few);
// reading goes on to the delimiter but stops storing, so input size costs no memory.
constexpr std::size_t maxWordLen = 32;

struct Word {
  std::u16string text;
  bool overlong = false;
};

// Reads Accept-Language text word by word. A word ends at the end of the text or at
// one of "-", ";", "=", ","; the delimiter is consumed and reported (0 at the end).
// Blanks and tabs never belong to a word.
class LangReader {
 public:
  explicit LangReader(std::u16string_view s) : s_(s) {}

  bool AtEnd() const { return pos_ >= s_.size(); }

  char16_t ReadWord(Word& w) {
    w.text.clear();
    w.overlong = false;
    while (pos_ < s_.size()) {
      char16_t c = s_[pos_++];
      if (c == u'-' || c == u';' || c == u'=' || c == u',') return c;
      if (c == u' ' || c == u'\t') continue;
      if (w.text.size() < maxWordLen)
        w.text += c;
      else
        w.overlong = true;
    }
    return 0;
  }

  // Skips to just behind the next ",", reporting whether there was one.
  bool SkipItem() {
    while (pos_ < s_.size()) {
      if (s_[pos_++] == u',') return true;
    }
    return false;
  }

 private:
  std::u16string_view s_;
  std::size_t pos_ = 0;
};

bool FitsTag(const Word& w) { return !w.overlong && w.text.size() < tagCapacity; }

// Reads one item (language range and parameters) into `n`; returns whether another
// item follows.
bool ReadItem(LangReader& r, LangNode& n) {
  Word w;
  char16_t d = 0;
  int t = 0;
  bool tagsDone = false;
  do {
    d = r.ReadWord(w);
    if (tagsDone) continue;
    // A tag that cannot be held ends the range: what follows it would be misread.
    if (t >= maxTags || !FitsTag(w)) {
      tagsDone = true;
      continue;
    }
    n.tag[t++] = w.text;
  } while (d == u'-');
  while (d == u';') {
    d = r.ReadWord(w);
    if (d != u'=') continue;  // a parameter without a value
    bool isQ = w.text == u"q";
    d = r.ReadWord(w);
    if (isQ && !w.overlong && RuduzedoStrings::RealValid(w.text))
      n.quality = std::clamp(RuduzedoStrings::Real(w.text), 0.0, 1.0);
  }
  if (d == u',') return true;
  if (d == 0) return false;
  return r.SkipItem();
}

bool Usable(const LangNode& n) { return !n.tag[0].Empty() && n.tag[0].Str() != u"*"; }

// The first k tags joined with "-", empty tags left out.
std::u16string Prefix(const LangNode& n, int k) {
  std::u16string s;
  for (int i = 0; i < k; ++i) {
    if (n.tag[i].Empty()) continue;
    if (!s.empty()) s += u'-';
    s += n.tag[i].Str();
  }
  return s;
}

const LangNode& At(const Node& n) { return static_cast<const LangNode&>(n); }

std::u16string BestFit(const ListPtr& preferred, const ListPtr& available) {
  if (!preferred || !available) return {};
  for (const Node* p = preferred->head().get(); p != nullptr; p = p->next().get()) {
    for (int k = maxTags; k >= 1; --k) {
      std::u16string want = Prefix(At(*p), k);
      // A fit longer than 11 characters cannot be handed on; a shorter prefix may fit.
      if (want.empty() || want.size() >= fitCapacity) continue;
      for (const Node* a = available->head().get(); a != nullptr; a = a->next().get()) {
        if (Prefix(At(*a), k) == want) return want;
      }
    }
  }
  return {};
}

// `lang` starts with `fit` as a whole number of tags.
bool StartsWithTags(std::u16string_view lang, std::u16string_view fit) {
  if (lang.substr(0, fit.size()) != fit) return false;
  return lang.size() == fit.size() || lang[fit.size()] == u'-' || lang[fit.size()] == u';';
}

}  // namespace

// ---- LangNode

int LangNode::Compare(const Node& x) const {
  Ruduzedo::TypeGuard(dynamic_cast<const LangNode*>(&x) != nullptr);
  const LangNode& o = At(x);
  if (quality > o.quality) return -1;
  if (quality < o.quality) return 1;
  return 0;
}

bool LangNode::IsEqual(const LangNode& x) const { return quality == x.quality && tag == x.tag; }

void LangNode::StrGet(std::u16string& s) const {
  s = Prefix(*this, maxTags);
  if (quality >= 1.0) return;
  s += u";q=";
  s += RuduzedoStrings::RealToStr(quality, 3);
}

std::u16string LangNode::StrGet() const {
  std::u16string s;
  StrGet(s);
  return s;
}

// ---- parsing and negotiation

ListPtr LangListNew(std::u16string_view languages) {
  ListPtr list;
  LangReader r(languages);
  int items = 0;
  bool more = !r.AtEnd();
  while (more && items < maxLangItems) {
    auto n = std::make_shared<LangNode>();
    more = ReadItem(r, *n);
    if (!Usable(*n)) continue;
    if (!list) list = RuduzedoLists::NewOf<LangNode>();
    list->AddSorted(n);
    ++items;
  }
  return list;
}

void LangBestFit(std::u16string_view preferredLanguages, std::u16string_view availableLanguages,
                 std::u16string& lang) {
  // A page asks the same question for every number it shows: the last answer is kept.
  struct Last {
    std::u16string preferred, available, fit;
    bool valid = false;
  };
  thread_local Last last;
  if (last.valid && last.preferred == preferredLanguages && last.available == availableLanguages) {
    lang = last.fit;
    return;
  }
  lang = BestFit(LangListNew(preferredLanguages), LangListNew(availableLanguages));
  last = {std::u16string(preferredLanguages), std::u16string(availableLanguages), lang, true};
}

std::u16string LangBestFit(std::u16string_view preferredLanguages,
                           std::u16string_view availableLanguages) {
  std::u16string lang;
  LangBestFit(preferredLanguages, availableLanguages, lang);
  return lang;
}

// ---- Rsrc

LangNodePtr Rsrc::Get(std::u16string_view preferredLanguages) const {
  if (!list || list->len() == 0) return nullptr;
  std::u16string fit = BestFit(LangListNew(preferredLanguages), list);
  if (!fit.empty()) {
    for (const Node* n = list->head().get(); n != nullptr; n = n->next().get()) {
      if (StartsWithTags(At(*n).StrGet(), fit)) return RuduzedoLists::As<LangNode>(n->Self());
    }
  }
  return RuduzedoLists::As<LangNode>(list->head());
}

LangNodePtr Rsrc::Set(std::u16string_view lang) {
  ListPtr parsed = LangListNew(lang);
  Ruduzedo::Pre(parsed != nullptr && parsed->len() == 1, 20);
  LangNodePtr n = RuduzedoLists::As<LangNode>(parsed->RemHead());
  Ruduzedo::Pre(!n->tag[0].Empty(), 21);
  if (!list) list = RuduzedoLists::NewOf<LangNode>();
  for (const Node* x = list->head().get(); x != nullptr; x = x->next().get()) {
    if (At(*x).IsEqual(*n)) return RuduzedoLists::As<LangNode>(x->Self());
  }
  list->AddTail(n);
  return n;
}

RuduzedoTypes::AnyPtr Rsrc::Any(std::u16string_view preferredLanguages) const {
  LangNodePtr n = Get(preferredLanguages);
  return n ? n->data : nullptr;
}

void Rsrc::AnySet(std::u16string_view lang, RuduzedoTypes::AnyPtr data) {
  Set(lang)->data = std::move(data);
}

void Rsrc::Available(std::u16string& availableLanguages) const {
  availableLanguages.clear();
  if (!list) return;
  for (const Node* n = list->head().get(); n != nullptr; n = n->next().get()) {
    if (!availableLanguages.empty()) availableLanguages += u", ";
    availableLanguages += At(*n).StrGet();
  }
}

std::u16string Rsrc::Available() const {
  std::u16string s;
  Available(s);
  return s;
}

void Rsrc::Str(std::u16string_view preferredLanguages, std::u16string& str) const {
  LangNodePtr n = Get(preferredLanguages);
  str.assign(n ? RuduzedoTypes::SpStr(n->sp) : std::u16string_view());
}

std::u16string Rsrc::Str(std::u16string_view preferredLanguages) const {
  std::u16string s;
  Str(preferredLanguages, s);
  return s;
}

void Rsrc::StrSet(std::u16string_view lang, std::u16string_view str) {
  RuduzedoTypes::SpSet(Set(lang)->sp, str);
}

// ---- ParamStr

void ParamStr(std::u16string_view in, std::u16string_view p0, std::u16string_view p1,
              std::u16string_view p2, std::u16string& out) {
  out.clear();
  std::size_t i = 0;
  while (i < in.size()) {
    char16_t c = in[i];
    if (c != u'^' || i + 1 >= in.size()) {
      out += c;
      ++i;
      continue;
    }
    char16_t d = in[i + 1];
    if (d == u'0')
      out += p0;
    else if (d == u'1')
      out += p1;
    else if (d == u'2')
      out += p2;
    else {
      out += c;
      out += d;
    }
    i += 2;
  }
}

std::u16string ParamStr(std::u16string_view in, std::u16string_view p0, std::u16string_view p1,
                        std::u16string_view p2) {
  std::u16string out;
  ParamStr(in, p0, p1, p2, out);
  return out;
}

}  // namespace RuduzedoLocale
