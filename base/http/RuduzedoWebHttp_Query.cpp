// The request's path and its query and form data: percent-encoding, URL-encoded pairs
// and the query tree.

#include <algorithm>

#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/http/RuduzedoWebHttp.h"

namespace RuduzedoWebHttp {

namespace {

constexpr std::u16string_view pairSeparators = u"&;";

int HexDigit(char16_t ch) {
  if (ch >= u'0' && ch <= u'9') return ch - u'0';
  if (ch >= u'A' && ch <= u'F') return ch - u'A' + 10;
  if (ch >= u'a' && ch <= u'f') return ch - u'a' + 10;
  return -1;
}

// The byte of an escape whose "%" is at `i`, -1 when no digit follows it; `i` moves past
// the digits that are there (a second digit missing counts 0).
int EscapedByte(std::u16string_view in, std::size_t& i) {
  // Skips the "%". Because a missing second digit still multiplies by 16, "%4" at the end gives
  // 0x40, with i left just past the 4.
  ++i;
  int b = 0, digits = 0;
  for (int k = 0; k < 2; ++k) {
    int d = i < in.size() ? HexDigit(in[i]) : -1;
    b *= 16;
    if (d < 0) continue;
    b += d;
    ++i;
    ++digits;
  }
  return digits > 0 ? b : -1;
}

// The continuation byte of a UTF-8 sequence: the next escape, or -1 when none follows.
int Continuation(std::u16string_view in, std::size_t& i) {
  // A byte of 0, or an escape with no digits, fails. Any other byte is accepted whatever its high
  // bits, and the caller subtracts 128 from it.
  if (i >= in.size() || in[i] != u'%') return -1;
  const int b = EscapedByte(in, i);
  return b > 0 ? b : -1;
}

// The character of the escape at `i` (0 included, up to U+10FFFF), or -1 for none.
long Unescape(std::u16string_view in, std::size_t& i) {
  // A byte below 128 is returned as it stands, and that includes -1 from an escape without digits.
  const int b = EscapedByte(in, i);
  if (b < 128) return b;
  // The lead byte decides how many continuation escapes follow. For example, "%C3%A9": 0xC3 is
  // below 224, so one follows; c = 0xC3 & 0x1F = 3, then 3 * 64 + (0xA9 - 128) = 233, which is
  // U+00E9.
  const int more = b < 224 ? 1 : b < 240 ? 2 : 3;
  long c = b & (more == 1 ? 0x1F : more == 2 ? 0x0F : 0x07);
  for (int k = 0; k < more; ++k) {
    const int next = Continuation(in, i);
    if (next < 0) return -1;
    c = c * 64 + (next - 128);
  }
  return c <= 0x10FFFF ? c : -1;
}

bool Unreserved(char16_t ch) {
  if ((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9'))
    return true;
  return ch == u'-' || ch == u'.' || ch == u'_' || ch == u'~';
}

// Reads the whole body, decodes it as UTF-8 and parses it as pairs. ParseQuery has checked the
// body's bounds before this call.
RuduzedoTrees::TreePtr ParseBodyUrlEncoded(const Body& body) {
  std::string bytes(static_cast<std::size_t>(body.len), '\0');
  RuduzedoFiles::ReaderPtr rd = body.file->RdNew();
  rd->PosSet(body.pos);
  std::span<RuduzedoFiles::Byte> buf(reinterpret_cast<RuduzedoFiles::Byte*>(bytes.data()),
                                     bytes.size());
  rd->ReadBlock(buf, 0, body.len);
  return ParseUrlEncoded(RuduzedoStrings::Utf8Decode(bytes));
}

}  // namespace

// Output is capped at maxLen characters, and maxLen of zero or less gives an empty result. A
// character whose escape fails to decode, or a surrogate pair with only one slot left, is dropped:
// Unescape has already moved i past it.
void UriUnEscape(std::u16string_view in, std::u16string& out, int maxLen) {
  std::size_t room = maxLen > 0 ? static_cast<std::size_t>(maxLen) : 0;
  // Most names and values hold nothing to decode.
  if (in.find_first_of(u"+%") == std::u16string_view::npos) {
    out.assign(in.substr(0, std::min(in.size(), room)));
    return;
  }
  std::u16string r;
  r.reserve(std::min(in.size(), room));
  std::size_t i = 0;
  while (i < in.size() && r.size() < room) {
    char16_t ch = in[i];
    if (ch == u'+') {
      r += u' ';
      ++i;
    } else if (ch == u'%') {
      // Unescape moves i itself, past the escape and any continuation escapes it used.
      const long c = Unescape(in, i);
      if (c >= 0 && c <= 0xFFFF) {
        r += static_cast<char16_t>(c);
      } else if (c > 0xFFFF && r.size() + 2 <= room) {
        // Beyond 16 bits: a surrogate pair.
        r += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        r += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      }
    } else {
      r += ch;
      ++i;
    }
  }
  out = std::move(r);
}

// Control characters are dropped and unreserved ones are copied. Every other character becomes one
// %XY escape per UTF-8 byte, using digitChars by nibble. Output stops at maxLen without splitting
// a character's escapes, so "é" needs six free slots or ends the output.
void UriEscape(std::u16string_view in, std::u16string& out, int maxLen) {
  std::u16string r;
  std::size_t room = maxLen > 0 ? static_cast<std::size_t>(maxLen) : 0;
  for (char16_t ch : in) {
    if (ch < 32 || ch == 127) continue;
    if (Unreserved(ch)) {
      if (r.size() >= room) break;
      r += ch;
      continue;
    }
    std::string bytes;
    RuduzedoStrings::Utf8EncodeChar(ch, bytes);
    if (r.size() + 3 * bytes.size() > room) break;
    for (char b : bytes) {
      auto v = static_cast<unsigned char>(b);
      r += u'%';
      r += RuduzedoStrings::digitChars[v >> 4];
      r += RuduzedoStrings::digitChars[v & 15];
    }
  }
  out = std::move(r);
}

// ---- Query tree ----

int QueryNode::Compare(const RuduzedoTrees::Node& x) const {
  // Orders nodes by field text, folded to -1, 0 or 1. Comparing with a node that is not a
  // QueryNode trips the type guard.
  auto q = dynamic_cast<const QueryNode*>(&x);
  Ruduzedo::TypeGuard(q != nullptr);
  int c = field.Str().compare(q->field.Str());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QueryNodePtr QueryNodeGet(const RuduzedoTrees::TreePtr& query, std::u16string_view field) {
  Ruduzedo::Pre(query != nullptr, 20);
  Ruduzedo::Pre(!field.empty(), 21);
  // A name longer than the field can hold cannot be in the tree, so the search is skipped rather
  // than run with a cut key.
  if (!decltype(QueryNode::field)::Fits(field)) return nullptr;
  QueryNode key;
  key.field = field;
  return std::static_pointer_cast<QueryNode>(query->Find(key));
}

void QueryInsert(const RuduzedoTrees::TreePtr& tree, std::u16string_view field,
                 const RuduzedoLists::NodePtr& item) {
  Ruduzedo::Pre(tree != nullptr, 20);
  Ruduzedo::Pre(!field.empty() && decltype(QueryNode::field)::Fits(field), 21);
  auto val = std::dynamic_pointer_cast<QnVal>(item);
  Ruduzedo::Pre(val != nullptr || std::dynamic_pointer_cast<QnFile>(item) != nullptr, 22);

  QueryNode key;
  key.field = field;
  auto node = std::static_pointer_cast<QueryNode>(tree->Find(key));
  // The first text value for a new name is kept in node->val. Any later item, and a file even for
  // a new name (which then leaves val empty), goes on the node's list.
  if (!node) {
    node = std::make_shared<QueryNode>();
    node->field = field;
    tree->Add(node);
    if (val) {
      node->val = val->val;
      return;
    }
  }
  if (!node->list) node->list = RuduzedoLists::New();
  node->list->AddTail(item);
}

namespace {

// `QueryInsert` of a text value, without making the list item that a new name does not
// keep.
void InsertText(const RuduzedoTrees::TreePtr& tree, std::u16string_view field,
                std::u16string&& value) {
  QueryNode key;
  key.field = field;
  auto node = std::static_pointer_cast<QueryNode>(tree->Find(key));
  if (!node) {
    node = std::make_shared<QueryNode>();
    node->field = std::move(key.field);
    node->val = std::move(value);
    tree->Add(node);
    return;
  }
  auto item = std::make_shared<QnVal>();
  item->val = std::move(value);
  if (!node->list) node->list = RuduzedoLists::New();
  node->list->AddTail(item);
}

}  // namespace

// Returns null when no pair is kept. For example, "a=1&b&c=&a=2" gives a with val "1" and list
// ["2"], and c with an empty val; b is dropped.
RuduzedoTrees::TreePtr ParseUrlEncoded(std::u16string_view data) {
  RuduzedoTrees::TreePtr tree;
  int pairs = 0;
  std::size_t i = 0;
  while (i < data.size() && pairs < maxQueryPairs) {
    // A name ends at "="; a pair without "=" has no value and is dropped.
    std::size_t nameEnd = data.find_first_of(u"=&;", i);
    if (nameEnd == std::u16string_view::npos) nameEnd = data.size();
    std::u16string_view rawName = data.substr(i, nameEnd - i);
    std::size_t valueEnd = data.find_first_of(pairSeparators, nameEnd);
    if (valueEnd == std::u16string_view::npos) valueEnd = data.size();
    bool hasValue = nameEnd < data.size() && data[nameEnd] == u'=';
    std::u16string_view rawValue =
        hasValue ? data.substr(nameEnd + 1, valueEnd - nameEnd - 1) : std::u16string_view{};
    // Moves past the separator. At the end of data, i becomes size + 1 and the loop exits.
    i = valueEnd + 1;
    // A field sent empty ("name=") is kept: a form that leaves a field empty differs
    // from one that lacks it.
    if (rawName.empty() || !hasValue) continue;

    std::u16string name;
    // The raw name is cut before decoding, and the decoded name is capped again. A name that
    // decodes to nothing, such as "%ZZ", is skipped below.
    UriUnEscape(rawName.substr(0, maxQueryName), name, maxQueryName);
    std::u16string value;
    // Decoding never lengthens text, so the raw length is enough room for the value.
    UriUnEscape(rawValue, value, static_cast<int>(rawValue.size()));
    if (name.empty()) continue;

    if (!tree) tree = RuduzedoTrees::New();
    InsertText(tree, name, std::move(value));
    ++pairs;
  }
  return tree;
}

// ---- Request: path and query ----

void Request::UriStem(std::u16string& absPath, int maxLen) const {
  absPath.clear();
  if (!uri || uri->empty()) return;
  std::u16string_view s(*uri);
  if (s[0] == u'*') return;
  std::size_t i = 0;
  if (s[0] != u'/') {
    i = s.find(u'/');
    if (i == std::u16string_view::npos) return;
    while (i < s.size() && s[i] == u'/') ++i;
    i = s.find(u'/', i);
    if (i == std::u16string_view::npos) return;
  }
  ++i;  // the "/" that starts the path
  std::size_t end = s.find(u'?', i);
  if (end == std::u16string_view::npos) end = s.size();
  std::u16string_view path = s.substr(i, end - i);
  // When maxLen is zero or more, the raw path is cut before decoding.
  if (maxLen >= 0 && path.size() > static_cast<std::size_t>(maxLen)) path = path.substr(0, maxLen);
  UriUnEscape(path, absPath, maxLen);
}

RuduzedoTrees::TreePtr Request::ParseQuery() const {
  // GET and HEAD use the text after the first "?" of the URI, POST uses the body according to its
  // content type, and any other method gives null.
  if (method == u"GET" || method == u"HEAD") {
    if (!uri) return nullptr;
    std::size_t q = uri->find(u'?');
    if (q == std::u16string::npos) return nullptr;
    return ParseUrlEncoded(std::u16string_view(*uri).substr(q + 1));
  }
  if (method != u"POST") return nullptr;
  if (!body.file || body.len <= 0 || body.pos < 0) return nullptr;
  // The sum is taken in long long so that pos + len cannot overflow int.
  if (static_cast<long long>(body.pos) + body.len > body.file->Len()) return nullptr;
  if (contentType.type == u"application" && contentType.subtype == u"x-www-form-urlencoded")
    return ParseBodyUrlEncoded(body);
  if (contentType.type == u"multipart" && contentType.subtype == u"form-data")
    return ParseMultipart(body, contentType.ParamValue(u"boundary"));
  return nullptr;
}

}  // namespace RuduzedoWebHttp
