#include "base/web/RuduzedoWebElements.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "base/core/RuduzedoSets.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"

namespace RuduzedoWebElements {

using RuduzedoTexts::Formatter;
using RuduzedoTypes::DynStr;

using RuduzedoWebEscape::Terminated;

namespace {

// Only the blank separates class words; a tab or a line break counts as part of a word.
constexpr char16_t wordDelimiter = u' ';

// The replacements of UnCData.
struct Entity {
  std::u16string_view name;
  char16_t ch;
};
// UnCData tries every entry at each ampersand and keeps the last match; no name here is a prefix
// of another, so at most one can match and the order does not matter.
constexpr Entity unEntities[] = {
    {u"&quot;", u'"'}, {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}};

void WriteTag(Formatter& f, std::u16string_view text) {
  f.WriteStr(text);
  f.WriteLn();
}

// An entry whose href is void writes nothing, even with a media or title set; media and title are
// each left out when void.
void WriteCssLink(Formatter& f, const DocBegin::Css& css) {
  if (css.href.IsVoid()) return;
  f.WriteTab();
  f.WriteStr(u"<link rel=\"stylesheet\" type=\"text/css\"");
  WriteAttrP(f, u"href", css.href);
  WriteAttrP(f, u"media", css.media);
  WriteAttrP(f, u"title", css.title);
  WriteTag(f, u" />");
}

// A line "<!-- label: text -->".
void WriteComment(Formatter& f, std::u16string_view label, std::u16string_view text) {
  f.WriteTab();
  f.WriteStr(u"<!-- ");
  f.WriteStr(label);
  f.WriteStr(u": ");
  f.WriteStr(text);
  WriteTag(f, u" -->");
}

// A year of 0 marks the stamp as unset, so no comment line is written for it.
void WriteStampComment(Formatter& f, std::u16string_view label, const RuduzedoDates::Stamp& s) {
  if (s.year == 0) return;
  WriteComment(f, label, s.StrGet());
}

void WriteTextComment(Formatter& f, std::u16string_view label, const DynStr& s) {
  if (s.IsVoid()) return;
  WriteComment(f, label, s.Str());
}

// The argument of a class operation: leading and trailing blanks stripped.
std::u16string_view Words(std::u16string_view s) {
  std::size_t b = s.find_first_not_of(wordDelimiter);
  if (b == std::u16string_view::npos) return {};
  std::size_t e = s.find_last_not_of(wordDelimiter);
  return s.substr(b, e - b + 1);
}

}  // namespace

// ---- Escaping ----

std::u16string CData(std::u16string_view in, int mode) {
  return RuduzedoWebEscape::EscapedKeepingReferences(in, mode);
}

void WriteCData(Formatter& f, std::u16string_view in, int mode) {
  RuduzedoWebEscape::WriteEscapedKeepingReferences(f, in, mode);
}

std::u16string UnCData(std::u16string_view in) {
  in = Terminated(in);
  std::u16string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const Entity* hit = nullptr;
    if (in[i] == u'&') {
      for (const Entity& e : unEntities) {
        if (in.substr(i, e.name.size()) == e.name) hit = &e;
      }
    }
    if (!hit) {
      out.push_back(in[i]);
      continue;
    }
    out.push_back(hit->ch);
    // The loop's own increment adds the last 1, so i lands just past the semicolon.
    i += hit->name.size() - 1;
  }
  return out;
}

// ---- Attributes ----

namespace {

// ` name="`, in one piece when the name is short and printable (the usual case).
void WriteAttrOpen(Formatter& f, std::u16string_view name) {
  // The fast path needs the name plus blank, equals sign and quote within 32 characters, so names
  // of up to 29 characters. A longer name, or one for which FindBelow reports a character below
  // the blank, is written in three pieces.
  constexpr std::size_t cap = 32;
  if (name.size() + 3 > cap || RuduzedoStrings::FindBelow(name, u' ') != name.size()) {
    f.WriteChar(u' ');
    f.WriteStr(name);
    f.WriteStr(u"=\"");
    return;
  }
  std::array<char16_t, cap> buf;
  buf[0] = u' ';
  std::copy(name.begin(), name.end(), buf.begin() + 1);
  buf[name.size() + 1] = u'=';
  buf[name.size() + 2] = u'"';
  // Example: the name u"href" gives the seven characters ` href="` in a single WriteRun.
  f.WriteRun(std::u16string_view(buf.data(), name.size() + 3));
}

}  // namespace

void WriteAttr(Formatter& f, std::u16string_view name, std::u16string_view value) {
  // A value starting with 0X counts as empty, like an empty view. The name is written unescaped;
  // only the value goes through WriteEscaped.
  if (name.empty() || value.empty() || value[0] == u'\0') return;
  WriteAttrOpen(f, name);
  WriteEscaped(f, value, crlfSpace);
  f.WriteRun(u"\"");
}

void WriteAttrB(Formatter& f, std::u16string_view name, bool b) {
  if (b) WriteAttr(f, name, name);
}

void WriteAttrC(Formatter& f, std::u16string_view name, char16_t ch) {
  if (name.empty() || ch == u'\0') return;
  WriteAttrOpen(f, name);
  WriteEscaped(f, std::u16string_view(&ch, 1), crlfSpace);
  f.WriteRun(u"\"");
}

void WriteAttrI(Formatter& f, std::u16string_view name, std::int64_t i) {
  if (name.empty()) return;
  WriteAttrOpen(f, name);
  f.WriteInt(i);
  f.WriteRun(u"\"");
}

void SetEscaped(DynStr& d, std::u16string_view in, int mode) {
  // emplace replaces whatever `d` held with an empty string, which AppendEscaped then fills. The
  // reserve covers only the unescaped length, since escaping can grow the text.
  std::u16string& s = d.val.emplace();
  s.reserve(in.size());
  RuduzedoWebEscape::AppendEscaped(s, in, mode);
}

void WriteAttrP(Formatter& f, std::u16string_view name, const DynStr& s) {
  if (!s.IsVoid()) WriteAttr(f, name, s.Str());
}

void WriteAttrP(Formatter& f, std::u16string_view name, const RuduzedoTypes::StrPtr& s) {
  if (s) WriteAttr(f, name, *s);
}

void WriteCoreAttrs(Formatter& f, const Class& c, std::u16string_view id, const DynStr& style,
                    const DynStr& title) {
  // Class comes first, then id, style and title, each dropped by its helper when empty or void.
  c.Write(f);
  WriteAttr(f, u"id", id);
  WriteAttrP(f, u"style", style);
  WriteAttrP(f, u"title", title);
}

void OpenTag(Formatter& f, std::u16string_view tag, const Class& c, std::u16string_view id,
             const DynStr& style, const DynStr& title) {
  f.WriteChar(u'<');
  f.WriteStr(tag);
  WriteCoreAttrs(f, c, id, style, title);
}

// ---- Class ----

namespace {

// Calls `f` with each non-empty word of `s`, in text order.
template <class F>
void ForWords(std::u16string_view s, F f) {
  // Consecutive blanks give empty pieces, which are skipped, so u" a  b" calls f with u"a" and
  // u"b" only.
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t end = s.find(wordDelimiter, start);
    if (end == std::u16string_view::npos) end = s.size();
    if (end > start) f(s.substr(start, end - start));
    start = end + 1;
  }
}

// Whether the single word `w` is one of the blank-separated words of `s`.
bool HasWord(std::u16string_view s, std::u16string_view w) {
  // The scan does not stop at a match; found only turns TRUE and then stays TRUE.
  bool found = false;
  ForWords(s, [&](std::u16string_view e) { found = found || e == w; });
  return found;
}

}  // namespace

void ClassWords::Set(std::u16string_view s) {
  // A text longer than maxLen is handed to a Chars<classCap>, whose construction traps before any
  // field changes. Otherwise len_ alone decides whether Str reads inline_ or long_.
  if (s.size() > maxLen) {
    Ruduzedo::Chars<classCap> tooLong(s);  // traps like any field too short
  }
  if (s.size() <= inlineCap) {
    // `s` may be this text itself: move, not copy.
    std::char_traits<char16_t>::move(inline_.data(), s.data(), s.size());
    // long_ is cleared only after the move, since `s` may point into long_ when a long value is
    // replaced by a short piece of itself.
    long_.clear();
  } else {
    long_.assign(s);
  }
  len_ = s.size();
}

// Add and Remove build the new value on the stack: a class changes on most elements of a
// page, and sets of strings per change cost more than the page's text.
void Class::Add(std::u16string_view s) {
  const std::u16string_view words = Words(s);
  char16_t buf[2 * classCap];
  // Each added word brings at most one blank plus the characters it had in `words`, so val.Len() +
  // 1 + words.size() bounds the result. Past the 512-character buffer, the slow path builds a
  // string and Set traps. Example: val u"a b" with Add(u" b c ") skips b, appends c and sets u"a b
  // c".
  if (val.Len() + 1 + words.size() > std::size(buf)) {  // too long anyway: Set traps
    std::u16string v(val.Str());
    RuduzedoSets::StrAdd(v, words, wordDelimiter);
    Set(v);
    return;
  }
  std::size_t n = val.Len();
  std::copy_n(val.Str().data(), n, buf);
  const std::size_t old = n;
  ForWords(words, [&](std::u16string_view w) {
    // Testing against the buffer built so far also drops a word given twice in `s`.
    if (HasWord(std::u16string_view(buf, n), w)) return;
    if (n > 0) buf[n++] = wordDelimiter;
    std::copy_n(w.data(), w.size(), buf + n);
    n += w.size();
  });
  // Set runs only when a word was appended, so adding words already present leaves the value
  // untouched.
  if (n != old) Set(std::u16string_view(buf, n));
}

bool Class::Contains(std::u16string_view s) const {
  // An argument without words leaves all TRUE, so Contains(u"") is TRUE while In(u"") is FALSE.
  bool all = true;
  ForWords(Words(s), [&](std::u16string_view w) { all = all && HasWord(val.Str(), w); });
  return all;
}

bool Class::In(std::u16string_view s) const {
  // The whole stripped argument is looked up as one word, so u"a b" is never found: no word of the
  // value holds a blank.
  std::u16string_view w = Words(s);
  return !w.empty() && HasWord(val.Str(), w);
}

void Class::Remove(std::u16string_view s) {
  const std::u16string_view words = Words(s);
  // The value holds at most maxLen characters, and dropping words only shortens it, so classCap
  // characters always suffice.
  char16_t buf[classCap];
  std::size_t n = 0;
  bool removed = false;
  ForWords(val.Str(), [&](std::u16string_view w) {
    if (HasWord(words, w)) {
      removed = true;
      return;
    }
    if (n > 0) buf[n++] = wordDelimiter;
    std::copy_n(w.data(), w.size(), buf + n);
    n += w.size();
  });
  // Without a removal the value is not set again.
  if (removed) Set(std::u16string_view(buf, n));
}

void Class::Set(std::u16string_view s) {
  const std::u16string_view words = Words(s);
  // Words has already stripped both ends, so a text without a double blank is stored as it is;
  // otherwise StripSpace runs on a copy.
  if (words.find(u"  ") == std::u16string_view::npos) {  // the usual case: nothing to strip
    val = words;
    return;
  }
  std::u16string v(words);
  RuduzedoStrings::StripSpace(v);
  val = v;
}

void Class::Write(Formatter& f) const { WriteAttr(f, u"class", val.Str()); }

// ---- Elements ----

int ElemForm::Check(std::u16string_view) { return cOk; }

std::u16string IdPrefix(std::u16string_view idPrefix, std::u16string_view suffix) {
  std::u16string s;
  s.reserve(idPrefix.size() + suffix.size());
  s.append(idPrefix);
  s.append(suffix);
  return s;
}

void WriteSub(Param& p, const ElementPtr& e, std::u16string_view idPrefix,
              std::u16string_view suffix) {
  // The prefix string is built before the call, even when the element then writes nothing because
  // its skipWrite is set.
  if (e) e->Write(p, IdPrefix(idPrefix, suffix));
}

void WriteContent(Param& p, std::u16string_view string, const ElementPtr& child,
                  std::u16string_view idPrefix) {
  p.f.WriteStr(string);
  // Without a child, no line break follows the markup, and the caller's closing tag comes right
  // after it.
  if (!child) return;
  p.f.WriteLn();
  WriteSub(p, child, idPrefix, idChildSuffix);
}

void Caption::Open(Formatter& f) const {
  OpenTag(f, u"caption", class_, u"", style, title);
  f.WriteChar(u'>');
}

void WriteLine(Formatter& f, std::u16string_view text) {
  f.WriteStr(text);
  f.WriteLn();
}

// A line break has no id, so the prefix is ignored.
void Br::Write(Param& p, std::u16string_view) {
  if (skipWrite) return;
  p.f.WriteStr(u"<br");
  class_.Write(p.f);
  WriteTag(p.f, u" />");
}

BrPtr BrNew() { return Made<Br>(); }

void Generic::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  // The guard is set before the child test, so a child that is this element itself counts as
  // skipped. Prefix and suffix are written whether or not there is content. With content but an
  // empty tag, only the markup and the child appear, then a line break.
  WriteGuard guard(*this);
  Formatter& f = p.f;
  WriteSub(p, prefix, idPrefix, idPrefixSuffix);
  bool hasChild = child && !child->skipWrite;
  if (!string.IsVoid() || hasChild) {
    if (!tag.Empty()) {
      OpenTag(f, tag, class_, id.Str(), style, title);
      // attr is raw text joined by one blank after the core attributes.
      if (!attr.IsVoid()) {
        f.WriteChar(u' ');
        f.WriteStr(attr.Str());
      }
      f.WriteChar(u'>');
    }
    WriteContent(p, string.Str(), child, idPrefix);
    if (!tag.Empty()) {
      f.WriteStr(u"</");
      f.WriteStr(tag);
      f.WriteChar(u'>');
    }
    f.WriteLn();
  }
  WriteSub(p, suffix, idPrefix, idSuffixSuffix);
}

GenericPtr GenericNew() { return Made<Generic>(); }

void DocBegin::SetDefault() {
  xml.encoding = u"utf-8";
  doctype.dtdPath = xhtml11SystemId;
  head.meta.contentType.Set(xhtmlContentType);
}

void DocBegin::Clear() {
  // Only the title and tmpCss are reset. The permanent css entries, the comments, meta and body
  // attributes stay for the next page.
  head.title.Set(u"");
  for (Css& css : head.link.tmpCss) {
    css.href.Set(u"");
    css.media.Set(u"");
    css.title.Set(u"");
  }
}

void DocBegin::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  // The frame is written in a fixed order: XML declaration, DOCTYPE, html, the whole head, then
  // only the opening body tag, which DocEnd later closes. The guard stops head.child from writing
  // this frame again.
  WriteGuard guard(*this);
  Formatter& f = p.f;
  f.WriteStr(u"<?xml version=\"1.0\"");
  WriteAttr(f, u"encoding", xml.encoding.Str());
  WriteTag(f, u" standalone=\"no\" ?>");

  f.WriteStr(u"<!DOCTYPE html PUBLIC \"");
  f.WriteStr(xhtml11PublicId);
  f.WriteStr(u"\" \"");
  f.WriteStr(doctype.dtdPath.Str());
  WriteTag(f, u"\">");

  f.WriteStr(u"<html xmlns=\"");
  f.WriteStr(xhtmlNamespace);
  f.WriteChar(u'"');
  WriteAttrP(f, u"xml:lang", html.lang);
  WriteTag(f, u">");
  WriteTag(f, u"<head>");

  f.WriteTab();
  f.WriteStr(u"<title>");
  // The title is written as markup, unescaped; a void title becomes noTitle.
  f.WriteStr(head.title.IsVoid() ? noTitle : head.title.Str());
  WriteTag(f, u"</title>");

  WriteStampComment(f, u"Version", head.comment.version);
  WriteStampComment(f, u"Now", head.comment.now);
  WriteTextComment(f, u"Creator", head.comment.creator);
  WriteTextComment(f, u"Copyright", head.comment.copyright);
  WriteTextComment(f, u"Feedback", head.comment.feedback);

  f.WriteTab();
  f.WriteStr(u"<meta http-equiv=\"Content-Type\"");
  WriteAttrP(f, u"content", head.meta.contentType);
  WriteTag(f, u" />");
  if (!head.meta.viewport.IsVoid()) {
    f.WriteTab();
    f.WriteStr(u"<meta name=\"viewport\"");
    WriteAttrP(f, u"content", head.meta.viewport);
    WriteTag(f, u" />");
  }

  if (!head.link.shortcuticon.IsVoid()) {
    f.WriteTab();
    f.WriteStr(u"<link rel=\"shortcut icon\" href=\"");
    // The icon URL is written between fixed quotes as it stands, without WriteAttr's escaping.
    f.WriteStr(head.link.shortcuticon.Str());
    WriteTag(f, u"\" />");
  }
  // Permanent stylesheets come before the per-page ones, each in array order; WriteCssLink skips
  // entries without an href.
  for (const Css& css : head.link.css) WriteCssLink(f, css);
  for (const Css& css : head.link.tmpCss) WriteCssLink(f, css);
  // head.child is the last thing inside head, with prefix idPrefix + "-child".
  WriteSub(p, head.child, idPrefix, idHeadChildSuffix);
  WriteTag(f, u"</head>");

  f.WriteStr(u"<body");
  body.class_.Write(f);
  WriteAttrP(f, u"id", body.id);
  WriteAttrP(f, u"onload", body.onload);
  WriteAttrP(f, u"onunload", body.onunload);
  WriteAttrP(f, u"style", body.style);
  WriteAttrP(f, u"title", body.title);
  WriteTag(f, u">");
}

DocBeginPtr DocBeginNew() { return Made<DocBegin>(); }

void DocEnd::Write(Param& p, std::u16string_view) {
  if (skipWrite) return;
  // DocEnd writes no sub-elements, so it needs no guard.
  WriteTag(p.f, u"</body>");
  WriteTag(p.f, u"</html>");
}

DocEndPtr DocEndNew() { return Made<DocEnd>(); }

}  // namespace RuduzedoWebElements
