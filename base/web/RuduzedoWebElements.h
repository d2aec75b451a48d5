#pragma once
// The XHTML document writer: page elements that write their own markup straight into a
// text formatter, the page frame (XML declaration, DOCTYPE, head, body), escaping of
// text and attribute values, CSS class-word sets and the id prefixes that make names
// and ids unique within a page.
//
// A servlet keeps its elements and reuses them for every request; the servlet interface
// writes the page's head root with id prefix "h", the content root with "c" and the
// tail root with "t". An element passes its own prefix plus a suffix to every element
// it writes, so every position in the tree has a distinct prefix without a registry.
//
// Fields named after C++ keywords carry a trailing underscore (`class_`, `for_`).
// Single-threaded: a page is written completely before the next request is handled.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/core/Chars.h"
#include "base/core/RuduzedoDates.h"
#include "base/core/RuduzedoTexts.h"
#include "base/core/RuduzedoTrees.h"
#include "base/core/RuduzedoTypes.h"
#include "base/http/RuduzedoWebEscape.h"

namespace RuduzedoWebElements {

// Results of a check; a larger code is worse, so results combine by their maximum.
constexpr int cOk = 0, cWarn = 1, cError = 2;

// What escaping does with a line break (CR LF) of the input.
using RuduzedoWebEscape::crlfBr;     // <br />
using RuduzedoWebEscape::crlfLn;     // a line break of the output
using RuduzedoWebEscape::crlfNone;   // dropped
using RuduzedoWebEscape::crlfSpace;  // one blank

// Suffixes added to the id prefix for the sub-elements an element writes.
inline constexpr std::u16string_view idPrefixSuffix = u"-p";
inline constexpr std::u16string_view idChildSuffix = u"-c";
inline constexpr std::u16string_view idSuffixSuffix = u"-s";
inline constexpr std::u16string_view idHeadChildSuffix = u"-child";
inline constexpr std::u16string_view idLabelSuffix = u"-l";
inline constexpr std::u16string_view idErrorSuffix = u"-e";

// The page frame of XHTML 1.1.
inline constexpr std::u16string_view xhtml11PublicId = u"-//W3C//DTD XHTML 1.1//EN";
inline constexpr std::u16string_view xhtml11SystemId =
    u"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd";
inline constexpr std::u16string_view xhtmlNamespace = u"http://www.w3.org/1999/xhtml";
inline constexpr std::u16string_view xhtmlContentType = u"application/xhtml+xml; charset=utf-8";
inline constexpr std::u16string_view xhtmlMediaType = u"application/xhtml+xml";
inline constexpr std::u16string_view noTitle = u"No Title";

// Field capacities (characters including the terminator).
constexpr std::size_t languagesCap = 256;
constexpr std::size_t uriStemCap = 512;
constexpr std::size_t classCap = 256;
constexpr std::size_t tagCap = 16;
constexpr std::size_t encodingCap = 32;
constexpr std::size_t dtdPathCap = 128;
constexpr int cssEntries = 4;

// The write parameter of one page, built by the servlet interface for a request.
struct Param {
  // The page's formatter: line break CR LF, control characters written as one blank,
  // so line breaks and tabs appear only where elements write them on purpose.
  RuduzedoTexts::Formatter f;
  int session = 0;                          // the request's session number; 0 or less: no session
  int sequence = 0;                         // the request's number within its session
  Ruduzedo::Chars<languagesCap> languages;  // Accept-Language of the request
  Ruduzedo::Chars<uriStemCap> uriStem;      // path part of the request URI
};

// The text of a class: at most classCap - 1 characters (a longer one traps, like a
// fixed-capacity field). Short texts, nearly all of them, are kept in the object
// itself: a page sets the classes of hundreds of elements, and a string each would be
// an allocation each.
class ClassWords {
 public:
  static constexpr std::size_t maxLen = classCap - 1;
  static constexpr std::size_t inlineCap = 31;

  ClassWords() = default;
  ClassWords(std::u16string_view s) { Set(s); }  // NOLINT: implicit on purpose
  ClassWords& operator=(std::u16string_view s) {
    Set(s);
    return *this;
  }

  void Set(std::u16string_view s);
  std::u16string_view Str() const {
    return len_ <= inlineCap ? std::u16string_view(inline_.data(), len_) : long_;
  }
  operator std::u16string_view() const { return Str(); }  // NOLINT
  std::size_t Len() const { return Str().size(); }
  bool Empty() const { return Str().empty(); }
  void Clear() { Set({}); }

  friend bool operator==(const ClassWords& a, std::u16string_view b) { return a.Str() == b; }

 private:
  std::array<char16_t, inlineCap> inline_{};
  std::size_t len_ = 0;  // above inlineCap: the text is `long_`
  std::u16string long_;
};

// A set of CSS class words: single blanks between words, none at either end. Every
// operation strips leading and trailing blanks from its argument first. A value longer
// than its capacity traps: class words come from code, never from users.
struct Class {
  ClassWords val;

  // Appends the words of `s` not yet present, keeping the existing order.
  void Add(std::u16string_view s);
  // TRUE when every word of `s` is present.
  bool Contains(std::u16string_view s) const;
  // TRUE when the single word `s` is present.
  bool In(std::u16string_view s) const;
  // Removes every word of `s`.
  void Remove(std::u16string_view s);
  // Replaces the whole value (inner runs of blanks become one).
  void Set(std::u16string_view s);
  // ` class="..."`, escaped; nothing when the value is empty.
  void Write(RuduzedoTexts::Formatter& f) const;
};

class Element;
using ElementPtr = std::shared_ptr<Element>;

class Element : public RuduzedoTypes::Any {
 public:
  // When TRUE, `Write` writes nothing, not even sub-elements. Writers that can meet
  // themselves again below (through a child) also set it while they write.
  bool skipWrite = false;

  // Initialises the fields to their defaults. Every creator calls it once after
  // allocation; calling it again keeps sub-elements that are already present.
  virtual void SetDefault() {}
  virtual void Write(Param& p, std::u16string_view idPrefix) = 0;
};

// An element whose value travels to the browser in a form and back in the submitted
// query (the typed inputs build on it).
class ElemForm : public Element {
 public:
  // The last QuerySet found no field of the element in the query (a check box excepted,
  // which sends nothing when unchecked). It is checked as empty, but copying it into an
  // object leaves the object's field as stored, so a form that lacks a field never
  // blanks it. Clear and copying a value into the element reset it.
  bool absent = false;

  virtual int Check(std::u16string_view languages);  // base: cOk
  virtual void Clear() {}
  virtual void ClearError() {}
  // Reads the element's field, named by its id prefix, from the decoded query tree.
  virtual void QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                        std::u16string_view languages) = 0;
};
using ElemFormPtr = std::shared_ptr<ElemForm>;

// Sets `skipWrite` for its lifetime: the guard of writers that may reach themselves
// again through their sub-elements. Restores the flag even when a write traps.
class WriteGuard {
 public:
  explicit WriteGuard(Element& e) : e_(e) { e_.skipWrite = true; }
  ~WriteGuard() { e_.skipWrite = false; }
  WriteGuard(const WriteGuard&) = delete;
  WriteGuard& operator=(const WriteGuard&) = delete;

 private:
  Element& e_;
};

// A new element with its defaults set: what every creator procedure returns.
template <class E>
std::shared_ptr<E> Made() {
  auto e = std::make_shared<E>();
  e->SetDefault();
  return e;
}

// idPrefix + suffix.
std::u16string IdPrefix(std::u16string_view idPrefix, std::u16string_view suffix);
// Writes `e`, when it is not nil, with the id prefix idPrefix + suffix.
void WriteSub(Param& p, const ElementPtr& e, std::u16string_view idPrefix,
              std::u16string_view suffix);
// The content of an element: the markup `string`, then `child` (idPrefix + "-c") on a
// line of its own when there is one.
void WriteContent(Param& p, std::u16string_view string, const ElementPtr& child,
                  std::u16string_view idPrefix);
// `text` and a line break.
void WriteLine(RuduzedoTexts::Formatter& f, std::u16string_view text);

class Br : public Element {
 public:
  Class class_;

  // `<br`, the class, ` />`, line break.
  void Write(Param& p, std::u16string_view idPrefix) override;
};
using BrPtr = std::shared_ptr<Br>;
BrPtr BrNew();

// The caption of a table.
struct Caption {
  Class class_;
  RuduzedoTypes::DynStr style, title;
  RuduzedoTypes::DynStr string;  // markup
  ElementPtr child;              // "-cap"

  // Whether the caption is written when its text is `text` (the string, or what the
  // table makes of it): with text, or with a child that is not skipped.
  bool Shown(std::u16string_view text) const {
    return !text.empty() || (child && !child->skipWrite);
  }
  // "<caption", its attributes and ">".
  void Open(RuduzedoTexts::Formatter& f) const;
};

// An arbitrary element with text content. Without content (void string, and a child
// that is absent or skipped) only prefix and suffix are written, never an empty pair.
class Generic : public Element {
 public:
  Ruduzedo::Chars<tagCap> tag;  // empty: no tag of its own
  Class class_;
  RuduzedoTypes::DynStr id, style, title;
  RuduzedoTypes::DynStr attr;    // raw attribute text, written unescaped
  ElementPtr prefix;             // written before it ("-p")
  RuduzedoTypes::DynStr string;  // the content: markup, written unescaped
  ElementPtr child;              // written inside after `string` ("-c")
  ElementPtr suffix;             // written after it ("-s")

  void Write(Param& p, std::u16string_view idPrefix) override;
};
using GenericPtr = std::shared_ptr<Generic>;
GenericPtr GenericNew();

// The page frame up to and including the opening body tag.
class DocBegin : public Element {
 public:
  struct Css {
    RuduzedoTypes::DynStr href, media, title;
  };
  struct {
    Ruduzedo::Chars<encodingCap> encoding;
  } xml;
  struct {
    Ruduzedo::Chars<dtdPathCap> dtdPath;  // the DTD's system identifier
  } doctype;
  struct {
    RuduzedoTypes::DynStr lang;  // `xml:lang` of the html element; void: none
  } html;
  struct {
    RuduzedoTypes::DynStr title;  // unescaped markup; void: "No Title"
    struct {
      // Written only when their year is not 0.
      RuduzedoDates::Stamp version, now;
      RuduzedoTypes::DynStr creator, copyright, feedback;
    } comment;
    struct {
      RuduzedoTypes::DynStr contentType;
      RuduzedoTypes::DynStr viewport;  // the content of a "viewport" meta element; void: none
    } meta;
    struct {
      RuduzedoTypes::DynStr shortcuticon;    // URL of the page icon
      std::array<Css, cssEntries> css{};     // for the element's life
      std::array<Css, cssEntries> tmpCss{};  // for one page; emptied by Clear
    } link;
    ElementPtr child;  // written at the end of the head ("-child")
  } head;
  struct {
    Class class_;
    RuduzedoTypes::DynStr id, onload, onunload, style, title;
  } body;

  // Encoding utf-8, the XHTML 1.1 DTD and the XHTML content type; nothing else changes.
  void SetDefault() override;
  void Write(Param& p, std::u16string_view idPrefix) override;
  // Empties the title and the temporary stylesheets before the next page.
  void Clear();
};
using DocBeginPtr = std::shared_ptr<DocBegin>;
DocBeginPtr DocBeginNew();  // SetDefault done

// Closes body and html.
class DocEnd : public Element {
 public:
  void Write(Param& p, std::u16string_view idPrefix) override;
};
using DocEndPtr = std::shared_ptr<DocEnd>;
DocEndPtr DocEndNew();

// ---- Escaping ----
//
// Elements escape every text that is not their own markup with `Escaped` (user data
// above all); `CData` keeps references and is only for texts the program wrote.
using RuduzedoWebEscape::Escaped;
using RuduzedoWebEscape::WriteEscaped;
// d.Set(Escaped(in, mode)), escaped straight into the string `d` keeps.
void SetEscaped(RuduzedoTypes::DynStr& d, std::u16string_view in, int mode);

// The input is read up to its first 0X. `"`, `<`, `>` become &quot;, &lt;, &gt;. An
// ampersand stays as it is when it begins a character or entity reference (&#ddddd;
// with up to 5 digits, &#xhhhh; with up to 4 hex digits, &name; with a name of 2 to 9
// letters and digits beginning with a letter) and becomes &amp; otherwise. CR LF is a
// line break, handled by `mode`; every other control character (lone CR, lone LF, TAB)
// is dropped. Escaping can make a text up to six times longer.
// Pre: mode is one of the four crlf modes (20).

// The escaped text; a line break in mode crlfLn becomes CR LF.
std::u16string CData(std::u16string_view in, int mode);
// The same into a fixed-capacity field; traps when the result does not fit.
template <std::size_t N>
void CData(std::u16string_view in, Ruduzedo::Chars<N>& out, int mode) {
  out = CData(in, mode);
}
// The same written to `f`; a line break in mode crlfLn is the formatter's line break.
void WriteCData(RuduzedoTexts::Formatter& f, std::u16string_view in, int mode);

// Reverses &quot;, &amp;, &lt; and &gt;; every other ampersand sequence, numeric
// references included, stays as it is.
std::u16string UnCData(std::u16string_view in);
template <std::size_t N>
void UnCData(std::u16string_view in, Ruduzedo::Chars<N>& out) {
  out = UnCData(in);
}

// ---- Attributes ----
// Each writes ` name="value"`, the value escaped with crlfSpace, or nothing when the
// name (or the value, as stated) is empty.

void WriteAttr(RuduzedoTexts::Formatter& f, std::u16string_view name, std::u16string_view value);
// The attribute with its own name as value (checked="checked"), when `b` is TRUE.
void WriteAttrB(RuduzedoTexts::Formatter& f, std::u16string_view name, bool b);
// One character; nothing for 0X.
void WriteAttrC(RuduzedoTexts::Formatter& f, std::u16string_view name, char16_t ch);
// Always, whatever the value: callers test for positive values themselves.
void WriteAttrI(RuduzedoTexts::Formatter& f, std::u16string_view name, std::int64_t i);
// Nothing when `s` is void.
void WriteAttrP(RuduzedoTexts::Formatter& f, std::u16string_view name,
                const RuduzedoTypes::DynStr& s);
void WriteAttrP(RuduzedoTexts::Formatter& f, std::u16string_view name,
                const RuduzedoTypes::StrPtr& s);
// The attributes most elements start with: class, id, style and title, each left out
// when empty.
void WriteCoreAttrs(RuduzedoTexts::Formatter& f, const Class& c, std::u16string_view id,
                    const RuduzedoTypes::DynStr& style, const RuduzedoTypes::DynStr& title);
// "<" and `tag`, then those attributes; the caller closes the tag.
void OpenTag(RuduzedoTexts::Formatter& f, std::u16string_view tag, const Class& c,
             std::u16string_view id, const RuduzedoTypes::DynStr& style,
             const RuduzedoTypes::DynStr& title);

}  // namespace RuduzedoWebElements
