/*
 * Tests the query side of RuduzedoWebHttp. UriStem takes the unescaped path of a request.
 * ParseQuery builds a tree of QueryNode from a GET or HEAD query string or from a form-urlencoded
 * POST body. The tests also cover the limits of ParseUrlEncoded, the rule QueryInsert uses to
 * place repeated names, and UriUnEscape and UriEscape. Get and Post build requests in memory with
 * no connection, and Dump turns a tree into one string so each table row compares as text.
 */
#include "base/http/RuduzedoWebHttp.h"

#include <gtest/gtest.h>

#include <string>

#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/RuduzedoTrees.h"
#include "base/core/Trap.h"
#include "tests/support/MemFileOf.h"

namespace {

using namespace RuduzedoWebHttp;
using RuduzedoStrings::ToUtf8;

// Runs both Init calls before each test, so every test starts with the file and tree modules set
// up.
class HttpQuery : public ::testing::Test {
 protected:
  void SetUp() override {
    RuduzedoFiles::Init();
    RuduzedoTrees::Init();
  }
};

// The tree as text: name=val[list items] in name order; files as <filename:bytes>.
std::string Dump(const RuduzedoTrees::TreePtr& tree) {
  // A null tree prints "(none)" and an empty tree prints "", so the rows can tell "no query at
  // all" apart from "a query with no pairs".
  if (!tree) return "(none)";
  std::string out;
  RuduzedoTrees::FuncVisitor v([&out](const RuduzedoTrees::NodePtr& n) {
    // A static cast is used because each node in a query tree is a QueryNode, while list items
    // need dynamic casts because a list mixes QnVal and QnFile.
    auto q = std::static_pointer_cast<QueryNode>(n);
    // The first value of a name sits in val and repeats go into list, so "a=1&a=2" dumps as
    // "a=1[2,]"; a name whose first item was a file has no val and prints "(nil)".
    out += ToUtf8(q->field) + "=" + (q->val ? ToUtf8(*q->val) : "(nil)");
    if (q->list) {
      out += "[";
      for (auto it = q->list->head(); it; it = it->next()) {
        if (auto val = std::dynamic_pointer_cast<QnVal>(it)) out += ToUtf8(*val->val) + ",";
        if (auto f = std::dynamic_pointer_cast<QnFile>(it))
          out += "<" + ToUtf8(f->filename) + ":" + std::to_string(f->file->Len()) + ">,";
      }
      out += "]";
    }
    out += " ";
  });
  tree->Do(v);
  return out;
}

RequestPtr Get(std::u16string_view method, std::u16string_view uri) {
  auto rq = std::make_shared<Request>();
  rq->method = method;
  rq->httpVersion = u"HTTP/1.1";
  rq->uri = std::u16string(uri);
  return rq;
}

RequestPtr Post(std::u16string_view type, std::u16string_view subtype, std::string_view body) {
  // The URI carries "?q=1", yet no Post row expects a q in its tree: for POST the pairs come from
  // the body only.
  RequestPtr rq = Get(u"POST", u"/f?q=1");
  rq->contentType.type = type;
  rq->contentType.subtype = subtype;
  // The body window lies in the middle of the file, as in a receive buffer.
  rq->body = Body{MemFileOf("HEAD" + std::string(body) + "NEXT"), 4, static_cast<int>(body.size())};
  rq->contentLength = rq->body.len;
  return rq;
}

TEST_F(HttpQuery, UriStem) {
  struct Row {
    std::u16string_view uri;
    std::u16string_view stem;
  } rows[] = {
      {u"/kalkulation?x=1", u"kalkulation"},
      {u"/", u""},
      {u"/app/personal/2", u"app/personal/2"},
      {u"/a%20b+c/%C3%A4", u"a b c/\u00e4"},
      {u"http://host:8080/p?q", u"p"},
      {u"http://host:8080", u""},
      {u"*", u""},
      {u"", u""},
  };
  for (const Row& r : rows) {
    // The output is preset to "junk" so each row also proves that UriStem replaces the string
    // rather than appending to it.
    std::u16string stem = u"junk";
    Get(u"GET", r.uri)->UriStem(stem);
    EXPECT_EQ(stem, r.stem) << ToUtf8(r.uri);
  }
  // A request whose uri holds no value gives an empty stem.
  Request none;
  none.uri.reset();
  std::u16string stem = u"junk";
  none.UriStem(stem);
  EXPECT_EQ(stem, u"");
  // The second argument caps the stem length, so "/abcdef" capped at 3 gives "abc".
  Get(u"GET", u"/abcdef")->UriStem(stem, 3);
  EXPECT_EQ(stem, u"abc");
}

// Only GET and HEAD read the URI query, and "/?" counts as no query; POST needs the exact
// lowercase type and subtype. In the NUL row, "x" without "=" and the empty name are dropped, the
// dumped string is 15 bytes, and it must be built with an explicit length because it holds NUL
// bytes.
TEST_F(HttpQuery, Queries) {
  struct Row {
    RequestPtr rq;
    std::string tree;
  } rows[] = {
      {Get(u"GET",
           u"/kalkulation?kosten.raum.miete=1.200%2C50&x=&sonstige[0].name=Miete+B%C3%BCro"),
       "kosten.raum.miete=1.200,50 sonstige[0].name=Miete B\xC3\xBCro x= "},
      {Get(u"GET", u"/?a=1&a=2;b=3"), "a=1[2,] b=3 "},
      {Get(u"HEAD", u"/?a=1"), "a=1 "},
      {Get(u"GET", u"/?B=1&b=2"), "B=1 b=2 "},  // names are case-sensitive
      // An escaped 0X is a character like any other (forms refuse it as a value), and a
      // field sent empty is there, empty.
      {Get(u"GET", u"/?x&=1&y=&%00=1&z=%00&&;w=%3D"), std::string("\0=1 w== y= z=\0 ", 15)},
      {Get(u"GET", u"/path"), "(none)"},
      {Get(u"GET", u"/?"), "(none)"},
      {Get(u"PUT", u"/?a=1"), "(none)"},
      {Post(u"application", u"x-www-form-urlencoded", "n=M%C3%BCller&v=\xC3\xA4+1"),
       "n=M\xC3\xBCller v=\xC3\xA4 1 "},
      {Post(u"Application", u"X-WWW-Form-Urlencoded", "n=1"), "(none)"},
      {Post(u"text", u"plain", "n=1"), "(none)"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Dump(r.rq->ParseQuery()), r.tree) << ToUtf8(*r.rq->uri);
  }
}

// Both 300-character names are cut to 255 'n', so they land on one node: Len is 1 and the first
// value "1" stays in val.
TEST_F(HttpQuery, QueryNames) {
  std::u16string longName(300, u'n');
  auto tree = ParseUrlEncoded(longName + u"=1&" + longName + u"x=2");
  ASSERT_NE(tree, nullptr);
  // Both names are cut to the same 255 characters.
  EXPECT_EQ(tree->Len(), 1);
  auto node = QueryNodeGet(tree, std::u16string(255, u'n'));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(*node->val, u"1");
  // The lookup does not cut its argument, so the full 300-character name finds nothing.
  EXPECT_EQ(QueryNodeGet(tree, longName), nullptr);
  // An empty name and a null tree both trap instead of returning null.
  EXPECT_THROW(QueryNodeGet(tree, u""), Ruduzedo::Trap);
  EXPECT_THROW(QueryNodeGet(nullptr, u"a"), Ruduzedo::Trap);
}

// Names in sorted order would degenerate the unbalanced tree; their number is bounded.
TEST_F(HttpQuery, PairsAreBounded) {
  std::u16string q;
  for (int i = 0; i < maxQueryPairs + 100; ++i) {
    std::u16string n = RuduzedoStrings::IntToStr(100000 + i);
    q += n + u"=v&";
  }
  auto tree = ParseUrlEncoded(q);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->Len(), maxQueryPairs);
}

// The first item of a name fills val only when it is a QnVal: "f" starts with a file, so val stays
// nil; "v" keeps "1" in val and lists the file and "2" in insertion order.
TEST_F(HttpQuery, InsertionRule) {
  auto tree = RuduzedoTrees::New();
  auto val = [](std::u16string_view v) {
    auto n = std::make_shared<QnVal>();
    n->val = std::u16string(v);
    return n;
  };
  auto file = [](std::u16string_view name) {
    auto f = std::make_shared<QnFile>();
    f->filename = name;
    f->file = RuduzedoFiles::MemFileNew();
    return f;
  };
  QueryInsert(tree, u"f", file(u"a.txt"));
  QueryInsert(tree, u"f", val(u"t"));
  QueryInsert(tree, u"v", val(u"1"));
  QueryInsert(tree, u"v", file(u"b.txt"));
  QueryInsert(tree, u"v", val(u"2"));
  EXPECT_EQ(Dump(tree), "f=(nil)[<a.txt:0>,t,] v=1[<b.txt:0>,2,] ");

  EXPECT_THROW(QueryInsert(nullptr, u"a", val(u"1")), Ruduzedo::Trap);
  EXPECT_THROW(QueryInsert(tree, u"", val(u"1")), Ruduzedo::Trap);
  // A plain list node that is neither QnVal nor QnFile traps, like a null tree and an empty name.
  EXPECT_THROW(QueryInsert(tree, u"a", std::make_shared<RuduzedoLists::Node>()), Ruduzedo::Trap);
}

// An incomplete UTF-8 sequence is dropped whole. A missing hex digit counts as 0, so "%4" becomes
// 0x40, "@".
TEST_F(HttpQuery, UnEscape) {
  struct Row {
    std::u16string_view in;
    std::u16string_view out;
  } rows[] = {
      {u"a+b", u"a b"},
      {u"%41%2c%2C", u"A,,"},
      {u"%C3%BC", u"\u00fc"},
      {u"%E2%82%AC", u"\u20ac"},
      {u"%C3", u""},                              // continuation missing
      {u"%C3x", u"x"},                            // continuation missing
      {u"%E2%82", u""},                           // continuation missing
      {u"%00a", std::u16string_view(u"\0a", 2)},  // code 0 is kept: forms refuse it
      {u"%", u""},                                // digits missing
      {u"%4", u"@"},                              // a missing digit counts 0
      {u"%zz", u"zz"},                            // no digits: nothing, the rest is copied
      {u"%F0%9F%98%80", u"\U0001F600"},           // beyond 16 bits: a surrogate pair
      {u"%F0%9F%98", u""},                        // continuation missing
      {u"\u00e4%", u"\u00e4"},
  };
  for (const Row& r : rows) {
    std::u16string out = u"junk";
    UriUnEscape(r.in, out);
    EXPECT_EQ(out, r.out) << ToUtf8(r.in);
  }
  std::u16string out;
  // The third argument caps the output length, so "abcdef" is cut to "abcd".
  UriUnEscape(u"abcdef", out, 4);
  EXPECT_EQ(out, u"abcd");
}

// Unreserved characters pass through, others become %XX of their UTF-8 bytes in uppercase, and
// control characters vanish. That is why the round trip back through UriUnEscape is skipped for
// the row holding a tab.
TEST_F(HttpQuery, Escape) {
  struct Row {
    std::u16string_view in;
    std::u16string_view out;
  } rows[] = {
      {u"aZ09-._~", u"aZ09-._~"},
      {u"a b&c=d/", u"a%20b%26c%3Dd%2F"},
      {u"\u00fc\u20ac", u"%C3%BC%E2%82%AC"},
      {u"a\tb\u007fc\r\n", u"abc"},
  };
  for (const Row& r : rows) {
    std::u16string out;
    UriEscape(r.in, out);
    EXPECT_EQ(out, r.out) << ToUtf8(r.in);
    std::u16string back;
    UriUnEscape(out, back);
    if (r.in.find(u'\t') == std::u16string_view::npos) {
      EXPECT_EQ(back, r.in);
    }
  }
  std::u16string out;
  // An escape is never split: after "ab", "%20" would make five characters against a cap of 4, so
  // output stops at "ab".
  UriEscape(u"ab cd", out, 4);  // no room for a whole escape after "ab"
  EXPECT_EQ(out, u"ab");
  UriEscape(u"\u00fc", out, 5);  // two bytes need six characters
  EXPECT_EQ(out, u"");
}

}  // namespace
