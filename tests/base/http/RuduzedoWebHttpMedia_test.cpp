/*
 * Tests HTTP header-value handling. It covers scanner tokens, token checks and quoting, MediaType
 * and ContentDisposition parsing and writing, and multipart/form-data decoding into a tree of
 * QueryNode entries. Values are parsed through a RuduzedoScanners::Scanner connected to a string
 * or to a bounded file reader; writing goes through a Formatter into a memory file that is read
 * back as bytes. Multipart bodies sit inside a larger file, so the decoder must honour the body's
 * position and length. The fixture initialises the file and tree modules before each test.
 */
#include "base/http/RuduzedoWebHttp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/RuduzedoTrees.h"

namespace {

using namespace RuduzedoWebHttp;
using RuduzedoStrings::ToUtf8;

class HttpMedia : public ::testing::Test {
 protected:
  // Runs before each test, so every case starts with both modules initialised.
  void SetUp() override {
    RuduzedoFiles::Init();
    RuduzedoTrees::Init();
  }
};

// Reads the file byte by byte from position 0; an empty file returns at once without creating a
// reader.
std::string FileBytes(const RuduzedoFiles::FilePtr& f) {
  std::string s;
  if (f->Len() == 0) return s;
  auto rd = f->RdNew();
  for (int i = 0; i < f->Len(); ++i) s += static_cast<char>(rd->Read());
  return s;
}

// The value as the writer puts it on a header line.
std::string Written(const MediaType& mt) {
  auto f = RuduzedoFiles::MemFileNew();
  Formatter fm(f->WrNew());
  mt.Write(fm);
  return FileBytes(f);
}

MediaType ParsedType(std::u16string_view value) {
  RuduzedoScanners::Scanner sc;
  // A header value ends at a line end, so CR LF is added after the text before it is scanned.
  ScannerConnectStr(sc, std::u16string(value) + u"\r\n");
  MediaType mt;
  mt.Parse(sc);
  return mt;
}

TEST_F(HttpMedia, ScannerTokens) {
  RuduzedoScanners::Scanner sc;
  ScannerConnectStr(sc, u"Content-Type: x; a=\"q \\\" r\" \r\n y\r\nz");
  std::vector<std::string> tokens;
  // Scanning stops at the first token with an empty value.
  for (sc.Scan(); !sc.val.empty(); sc.Scan()) {
    // Tokens that no named pattern matched, such as punctuation, are tagged "-".
    std::string kind = sc.match ? ToUtf8(sc.match->name) : "-";
    tokens.push_back(kind + ":" + ToUtf8(sc.val));
  }
  std::vector<std::string> expected = {
      "token:Content-Type",         "-::",     "token:x",   "-:;", "token:a", "-:=",
      "quoted-string:\"q \\\" r\"", "token:y", "CRLF:\r\n", "-:z"};  // the folded line end is
                                                                     // skipped; a token at the very
                                                                     // end never completes
  EXPECT_EQ(tokens, expected);
}

TEST_F(HttpMedia, TokensAndQuoting) {
  // The empty string counts as a token. Blanks, separators such as "/" and "{", DEL and non-ASCII
  // units do not.
  EXPECT_TRUE(IsToken(u""));
  EXPECT_TRUE(IsToken(u"form-data*!#$%&'+.^_`|~"));
  for (std::u16string_view s : {u"a b", u"a\tb", u"a/b", u"a\\b", u"\u00e4", u"a\u007f", u"a{"})
    EXPECT_FALSE(IsToken(s)) << ToUtf8(s);

  struct Row {
    std::u16string_view in;
    std::u16string_view out;
  } unquote[] = {
      {u"Hallo", u"Hallo"},   {u"\"Hallo\"", u"Hallo"}, {u"\"Hallo \\\" da\"", u"Hallo \" da"},
      {u"\"a\\b\"", u"a\\b"}, {u"\"", u"\""},           {u"\"\"", u""}};
  // UnQuote removes surrounding quotes and undoes a backslash only before a quote. "a\\b" keeps
  // its backslash, and a lone quote is left alone.
  for (const Row& r : unquote) {
    std::u16string s(r.in);
    UnQuote(s);
    EXPECT_EQ(s, r.out);
  }
  std::u16string s = u"Hallo \" da";
  // Quote wraps the text and escapes the inner quote; UnQuote restores the original.
  Quote(s);
  EXPECT_EQ(s, u"\"Hallo \\\" da\"");
  UnQuote(s);
  EXPECT_EQ(s, u"Hallo \" da");
}

TEST_F(HttpMedia, MediaTypes) {
  MediaType mt = ParsedType(u"text/html; charset=utf-8");
  EXPECT_EQ(mt.type, u"text");
  EXPECT_EQ(mt.subtype, u"html");
  EXPECT_EQ(mt.param[0].attribute, u"charset");
  EXPECT_EQ(mt.param[0].value, u"utf-8");
  EXPECT_FALSE(mt.param[1].Filled());
  EXPECT_EQ(Written(mt), "text/html; charset=utf-8");

  mt = ParsedType(u"multipart/form-data; charset=utf-8; boundary=xyz");
  EXPECT_EQ(mt.param[0].attribute, u"charset");
  EXPECT_EQ(mt.param[1].attribute, u"boundary");
  // Parameter names are looked up regardless of case; a missing one gives empty text.
  EXPECT_EQ(mt.ParamValue(u"BOUNDARY"), u"xyz");
  EXPECT_EQ(mt.ParamValue(u"missing"), u"");

  mt = ParsedType(u"Text/X; q=\"a b\"; t=abc");
  EXPECT_EQ(mt.type, u"Text");  // the case stays as sent
  EXPECT_EQ(mt.param[0].value, u"a b");
  EXPECT_EQ(Written(mt), "Text/X; q=\"a b\"; t=abc");

  // A parameter stops at the first unexpected token, keeping what it read; the next
  // ";" starts the next one.
  mt = ParsedType(u"text/plain; a=1; b c; d=2");
  // "b c" leaves parameter 1 with the name b and no value. Parsing then resumes at "; d=2", which
  // fills parameter 2.
  EXPECT_EQ(mt.subtype, u"plain");
  EXPECT_EQ(mt.param[0].value, u"1");
  EXPECT_EQ(mt.param[1].attribute, u"b");
  EXPECT_FALSE(mt.param[1].Filled());
  EXPECT_EQ(mt.param[2].value, u"2");
  // A comma in place of ";" stops the parse, so no parameter is read.
  mt = ParsedType(u"text/plain, a=1");
  EXPECT_FALSE(mt.param[0].Filled());
  mt = ParsedType(u"text/plain; a=\"open");  // a quote never closed on its line
  EXPECT_EQ(mt.param[0].attribute, u"a");
  EXPECT_FALSE(mt.param[0].Filled());
  // Without a slash, only the type is filled.
  mt = ParsedType(u"text; charset=x");
  EXPECT_EQ(mt.type, u"text");
  EXPECT_TRUE(mt.subtype.Empty());

  // Only four parameters are kept; long values are cut.
  mt = ParsedType(u"a/b; p1=1; p2=2; p3=3; p4=4; p5=5");
  // p5 finds no free slot and is dropped.
  EXPECT_EQ(mt.param[3].value, u"4");
  mt = ParsedType(u"a/" + std::u16string(100, u's') + u"; v=" + std::u16string(300, u'v'));
  // The 100-character subtype is cut to 63 characters and the 300-character value to 255.
  EXPECT_EQ(mt.subtype.Len(), 63u);
  EXPECT_EQ(mt.param[0].value.Len(), 255u);
}

TEST_F(HttpMedia, IsValid) {
  std::u16string msg = u"x";
  MediaType mt;
  // An empty type and subtype count as valid and clear the message. When only one of them is set,
  // the value is invalid and the message names both.
  EXPECT_TRUE(mt.IsValid(msg));
  EXPECT_EQ(msg, u"");
  mt.type = u"text";
  EXPECT_FALSE(mt.IsValid(msg));
  EXPECT_EQ(msg, u"type = text subtype is empty.");
  mt.type.Clear();
  mt.subtype = u"html";
  EXPECT_FALSE(mt.IsValid(msg));
  EXPECT_EQ(msg, u"type is empty subtype = html");
  // Nothing is written for a type whose type part is empty.
  EXPECT_EQ(Written(mt), "");
}

TEST_F(HttpMedia, Dispositions) {
  RuduzedoScanners::Scanner sc;
  ScannerConnectStr(sc, u"form-data; name=\"f\"; filename=\"x \\\"1\\\".txt\"\r\n");
  ContentDisposition cd;
  // The filename's escaped quotes are undone on parsing, and Write escapes them again.
  cd.Parse(sc);
  EXPECT_EQ(cd.type, u"form-data");
  EXPECT_EQ(cd.ParamValue(u"Name"), u"f");
  EXPECT_EQ(cd.ParamValue(u"filename"), u"x \"1\".txt");

  auto f = RuduzedoFiles::MemFileNew();
  Formatter fm(f->WrNew());
  cd.Write(fm);
  EXPECT_EQ(FileBytes(f), "form-data; name=\"f\"; filename=\"x \\\"1\\\".txt\"");
}

// ---- Multipart ----

struct Form {
  // The body is placed between "PRE" and "POST", so it starts at offset 3, the length of "PRE". A
  // parser that reads past pos + len would pick up "POST".
  RuduzedoFiles::FilePtr file = RuduzedoFiles::MemFileNew();
  Body body;

  explicit Form(std::string_view bytes) {
    std::string all = "PRE" + std::string(bytes) + "POST";
    auto wr = file->WrNew();
    for (char c : all) wr->Write(static_cast<RuduzedoFiles::Byte>(c));
    body = Body{file, 3, static_cast<int>(bytes.size())};
  }
};

// Each field is printed as name='value', or name=(nil) when it has no single value. Extra entries
// follow as +'value' for repeated fields and +<filename|type/subtype|bytes> for files. The visit
// runs in tree order, which is by field name: "i" prints before "k" even though "k" came first in
// the body.
std::string Dump(const RuduzedoTrees::TreePtr& tree) {
  if (!tree) return "(none)";
  std::string out;
  RuduzedoTrees::FuncVisitor v([&out](const RuduzedoTrees::NodePtr& n) {
    auto q = std::static_pointer_cast<QueryNode>(n);
    out += ToUtf8(q->field) + "=" + (q->val ? "'" + ToUtf8(*q->val) + "'" : "(nil)");
    for (auto it = q->list ? q->list->head() : nullptr; it; it = it->next()) {
      if (auto v = std::dynamic_pointer_cast<QnVal>(it)) out += "+'" + ToUtf8(*v->val) + "'";
      if (auto f = std::dynamic_pointer_cast<QnFile>(it)) {
        out += "+<" + ToUtf8(f->filename) + "|" + ToUtf8(f->contentType.type) + "/" +
               ToUtf8(f->contentType.subtype) + "|" + FileBytes(f->file) + ">";
      }
    }
    out += " ";
  });
  tree->Do(v);
  return out;
}

// A part is its headers, the empty line that ends them, then its body and the CR LF that comes
// before the next delimiter.
std::string Part(std::string_view headers, std::string_view body) {
  return std::string(headers) + "\r\n" + std::string(body) + "\r\n";
}

TEST_F(HttpMedia, MultipartForms) {
  // One complete part, field a with value 1, reused by several rows.
  const std::string a = Part("Content-Disposition: form-data; name=\"a\"\r\n", "1");
  struct Row {
    std::string body;
    std::string tree;
  } rows[] = {
      // A field, an empty field and a file.
      {"--xyz\r\n" + a + "--xyz\r\n" + Part("Content-Disposition: form-data; name=\"b\"\r\n", "") +
           "--xyz\r\n" +
           Part("Content-Disposition: form-data; name=\"f\"; filename=\"x.txt\"\r\n"
                "Content-Type: text/plain\r\n",
                "abc") +
           "--xyz--\r\n",
       "a='1' f=(nil)+<x.txt|text/plain|abc> "},
      // The closing delimiter ends the decoding even if bytes follow.
      {"--xyz\r\n" + a + "--xyz--\r\n" + "--xyz\r\n" +
           Part("Content-Disposition: form-data; name=c\r\n", "3") + "--xyz--\r\n",
       "a='1' "},
      // Blanks after a delimiter; a closing delimiter without its line end.
      {"--xyz  \r\n" + a + "--xyz \t\r\n" +
           Part("Content-Disposition: form-data; name=\"c\"\r\n", "3") + "--xyz--",
       "a='1' c='3' "},
      // Bytes that almost form a delimiter stay in the body; CR LF inside a file stays.
      {"--xyz\r\n" +
           Part("Content-Disposition: form-data; name=f; filename=bin\r\n"
                "Content-Type: application/octet-stream\r\n",
                std::string("\r\n--xy\r\n--xyzz\r\r\n\x00\xff", 19)) +
           "--xyz--\r\n",
       std::string("f=(nil)+<bin|application/octet-stream|\r\n--xy\r\n--xyzz\r\r\n") +
           std::string("\x00\xff", 2) + "> "},
      // UTF-8 text; repeated names; a value starting with blanks keeps them.
      {"--xyz\r\n" + Part("Content-Disposition: form-data; name=n\r\n", "M\xC3\xBCller") +
           "--xyz\r\n" + Part("Content-Disposition: form-data; name=n\r\n", "\t 2") + "--xyz--\r\n",
       "n='M\xC3\xBCller'+'\t 2' "},
      // Parts without a name, with unknown headers, or not form-data.
      {"--xyz\r\n" + Part("Content-Disposition: form-data; filename=x\r\n", "lost") + "--xyz\r\n" +
           Part("X-Extra: a \"b c\r\nContent-Disposition: form-data; name=k\r\n", "kept") +
           "--xyz\r\n" + Part("Content-Disposition: inline; name=i\r\n", "odd") + "--xyz--\r\n",
       "i='odd' k='kept' "},
      // No tree: no first delimiter, headers without an empty line, no closing.
      {"junk\r\n--xyz\r\n" + a + "--xyz--\r\n", "(none)"},
      {"--xyz\r\nContent-Disposition: form-data; name=a", "(none)"},
      {"--xyz\r\n" + Part("Content-Disposition: form-data; name=a\r\n", "1 without end"), "(none)"},
      {"--xyz--\r\n", "(none)"},
  };
  for (const Row& r : rows) {
    Form form(r.body);
    // The boundary is passed without its leading "--".
    EXPECT_EQ(Dump(ParseMultipart(form.body, u"xyz")), r.tree) << r.body;
  }
}

TEST_F(HttpMedia, MultipartThroughTheRequest) {
  std::string bytes =
      "--B\r\n" + Part("Content-Disposition: form-data; name=a\r\n", "1") + "--B--\r\n";
  Form form(bytes);
  Request rq;
  rq.method = u"POST";
  rq.body = form.body;
  rq.contentType = MediaType{};
  rq.contentType.type = u"multipart";
  rq.contentType.subtype = u"form-data";
  rq.contentType.param[0].attribute = u"Boundary";
  rq.contentType.param[0].value = u"B";
  EXPECT_EQ(Dump(rq.ParseQuery()), "a='1' ");
  // A boundary parameter longer than maxBoundary makes ParseQuery return no tree.
  rq.contentType.param[0].value = std::u16string(maxBoundary + 1, u'B');
  EXPECT_EQ(rq.ParseQuery(), nullptr);
  // With the boundary parameter cleared, there is nothing to split on, so again no tree is
  // returned.
  rq.contentType.param[0].Clear();
  EXPECT_EQ(rq.ParseQuery(), nullptr);
}

TEST_F(HttpMedia, PartParse) {
  Form form("Content-Type: text/plain\r\n\r\nab\r\n--q\r\nrest");
  auto rf = std::make_shared<RuduzedoScanners::ReFile>();
  rf->rd = form.file->RdNew();
  rf->rd->PosSet(form.body.pos);
  // The reader is capped at the end of the body, so the scanner cannot run into "POST".
  rf->rdMaxPos = form.body.pos + form.body.len;
  RuduzedoScanners::Scanner sc;
  ScannerConnect(sc, rf);
  MultiPartFD part;
  // The boundary pattern is looked up from the scanner by name, and its value must be set before a
  // part can be parsed.
  EXPECT_THROW(part.Parse(sc), Ruduzedo::Trap);  // no boundary value yet
  std::static_pointer_cast<PaBoundary>(sc.Pattern(u"boundary"))->value = u"q";
  part.Parse(sc);
  EXPECT_EQ(part.contentType.subtype, u"plain");
  EXPECT_EQ(part.body.pos, form.body.pos + 28);
  EXPECT_EQ(part.body.len, 2);
  EXPECT_EQ(rf->Pos(), form.body.pos + 37);  // the first byte after the delimiter line

  // After Clear, the body position and length are -1 and the file is null.
  part.Clear();
  EXPECT_EQ(part.body.pos, -1);
  EXPECT_EQ(part.body.len, -1);
  EXPECT_EQ(part.body.file, nullptr);
}

}  // namespace
