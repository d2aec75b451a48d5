/*
 * Holds the behaviour every servlet and request share, and a process-wide table from file
 * extensions to media types. ServletMsg writes up to three element roots into one new text through
 * a Param that carries the session, the sequence, the accepted languages and the URI stem. It then
 * passes the response to Respond, which the subclass supplies. The table is a vector plus a hash
 * index from the lower-cased extension to its slot. Entries are replaced in place and never
 * removed, so every stored index stays valid.
 */
#include "base/web/RuduzedoWebUtil.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"

namespace RuduzedoWebUtil {

using RuduzedoWebElements::ElementPtr;
using RuduzedoWebHttp::MediaType;

namespace {

constexpr char16_t pathDelimiter = u'/';
constexpr std::u16string_view maxAgePrefix = u"max-age=";

// The elements' id prefixes of the three page roots.
constexpr std::u16string_view headId = u"h";
constexpr std::u16string_view contentId = u"c";
constexpr std::u16string_view tailId = u"t";

struct ContentType {
  // Chars of capacity 8 hold at most 7 characters and a terminator.
  Ruduzedo::Chars<fileExtensionCap> fileExtension;  // lower case
  MediaType mediaType;
};

// The process-wide table; it only grows, so the first free slot is always its end.
std::vector<ContentType> contentTypes;
// Position of each extension in the table, so that a lookup does not walk the table.
std::unordered_map<std::u16string, std::size_t> contentTypeIndex;

struct InitialType {
  std::u16string_view extension, type, subtype;
};
// Several extensions share one media type; htm, html and shtml all give text/html.
constexpr InitialType initialTypes[] = {
    {u"css", u"text", u"css"},
    {u"xhtml", u"application", u"xhtml+xml"},
    {u"html", u"text", u"html"},
    {u"htm", u"text", u"html"},
    {u"shtml", u"text", u"html"},
    {u"js", u"text", u"javascript"},
    {u"txt", u"text", u"plain"},
    {u"csv", u"text", u"comma-separated-values"},
    {u"tsv", u"text", u"tab-separated-values"},
    {u"png", u"image", u"png"},
    {u"jpeg", u"image", u"jpeg"},
    {u"jpg", u"image", u"jpeg"},
    {u"gif", u"image", u"gif"},
    {u"tiff", u"image", u"tiff"},
    {u"tif", u"image", u"tiff"},
    {u"ico", u"image", u"x-icon"},
    {u"pdf", u"application", u"pdf"},
    {u"doc", u"application", u"msword"},
    {u"xls", u"application", u"msexcel"},
};

using RuduzedoStrings::Lowered;

ContentType* FindContentType(const std::u16string& lowerExtension) {
  auto it = contentTypeIndex.find(lowerExtension);
  // The pointer refers into the vector and may dangle once a later push_back reallocates it.
  return it == contentTypeIndex.end() ? nullptr : &contentTypes[it->second];
}

void WriteRoot(RuduzedoWebElements::Param& p, const ElementPtr& e, std::u16string_view id) {
  // A nil root is skipped, so a page may lack its head or tail.
  if (e) e->Write(p, id);
}

}  // namespace

// ---- ServletInfo, Servlet ----

void ServletInfo::Clear() {
  opts = 0;
  menu.Clear();
  submenu.Clear();
  name.Clear();
  for (auto& k : keys) k.Clear();
  description = RuduzedoTypes::nul;
}

void Servlet::Info(std::u16string_view, ServletInfo& info) {
  info.Clear();
  info.name = qualident.Str();
}

void Servlet::QualidentSet(std::u16string_view name) {
  // Only the first name sticks; a later call cannot rename the servlet.
  if (qualident.Empty()) qualident = name;
}

// ---- ServletMsg ----

std::u16string ServletMsg::UriStem(int maxLen) const {
  std::u16string stem;
  if (rq) rq->UriStem(stem, maxLen);
  return stem;
}

RuduzedoTexts::TextPtr ServletMsg::ElemToText(const ElementPtr& h, const ElementPtr& c,
                                              const ElementPtr& t) {
  // Uses the installed text factory when there is one, and a memory text otherwise.
  RuduzedoTexts::TextPtr text =
      RuduzedoTexts::factory ? RuduzedoTexts::factory->New() : RuduzedoTexts::MemTextNew();
  RuduzedoWebElements::Param p;
  p.f.ConnectTo(text);
  p.f.linebreak = u"\r\n";
  p.f.ccForm = RuduzedoTexts::ccSpace;
  p.session = session;
  p.sequence = sequence;
  if (rq) p.languages = rq->acceptLanguage.Str();
  // The stem is cut to fit the Param's capacity.
  p.uriStem.SetCut(UriStem(static_cast<int>(p.uriStem.maxLen)));
  // Head, content and tail are written in this order into the same text.
  WriteRoot(p, h, headId);
  WriteRoot(p, c, contentId);
  WriteRoot(p, t, tailId);
  return text;
}

void ServletMsg::ParamClear() {
  // The array keeps its size; only the contents are emptied.
  for (auto& s : param) s.clear();
}

void ServletMsg::ParamSet(int index, std::u16string_view s) {
  Ruduzedo::Pre(index >= 0, 20);
  Ruduzedo::Pre(index < paramLimit, 21);
  if (param.size() <= static_cast<std::size_t>(index)) param.resize(index + 1);
  param[index] = s;
}

void ServletMsg::ParamSetPath(std::u16string_view path) {
  std::size_t count = 0;
  std::size_t beg = 0;
  for (;;) {
    // A missing delimiter gives npos, which min turns into the path's end. "a//b" yields "a", then
    // "" at 2..2, then "b".
    std::size_t end = std::min(path.find(pathDelimiter, beg), path.size());
    if (param.size() <= count) param.resize(count + 1);
    param[count].assign(path.substr(beg, end - beg));
    ++count;
    if (end == path.size()) break;
    beg = end + 1;
  }
  // Shrinking drops elements left over from a longer earlier path.
  param.resize(count);
}

void ServletMsg::RespondElem(const ElementPtr& h, const ElementPtr& c, const ElementPtr& t) {
  // A max-age of 0 sends no Cache-Control header.
  RespondElemC(h, c, t, 0);
}

void ServletMsg::RespondElemC(const ElementPtr& h, const ElementPtr& c, const ElementPtr& t,
                              int cacheControlMaxAge) {
  RuduzedoWebHttp::ResponsePtr rs = RuduzedoWebHttp::ResponseText(ElemToText(h, c, t));
  if (cacheControlMaxAge > 0) {
    std::u16string cc(maxAgePrefix);
    // 3600 gives "max-age=3600".
    cc += RuduzedoStrings::IntToStr(cacheControlMaxAge);
    rs->cacheControl = cc;
  }
  Respond(rs);
}

void ServletMsg::RespondError(int statusCode, std::u16string_view msg) {
  Respond(RuduzedoWebHttp::ResponseError(statusCode, UriStem(errorUriMax), msg, u""));
}

void ServletMsg::UserAgent(std::u16string&) {}

void UserAgentAdd(std::u16string_view) { Ruduzedo::NotImplemented(); }

// ---- Content types ----

void ContentTypeAdd(std::u16string_view fileExtension, const MediaType& mt) {
  Ruduzedo::Pre(!fileExtension.empty(), 20);
  Ruduzedo::Pre(!mt.type.Empty(), 21);
  Ruduzedo::Pre(!mt.subtype.Empty(), 22);
  // Lower-casing makes "PNG" replace the entry for "png" rather than add a second one.
  std::u16string ext = Lowered(fileExtension);
  if (ContentType* ct = FindContentType(ext)) {
    ct->mediaType = mt;
    return;
  }
  if (contentTypes.size() == contentTypes.capacity()) {
    // Doubling keeps n additions linear; a fixed step would copy n²/(2·step) entries.
    contentTypes.reserve(std::max<std::size_t>(contentTypeStep, 2 * contentTypes.size()));
  }
  ContentType ct;
  ct.fileExtension = ext;
  ct.mediaType = mt;
  contentTypes.push_back(std::move(ct));
  // The new entry's slot is the last one, size - 1.
  contentTypeIndex.emplace(ext, contentTypes.size() - 1);
}

void ContentTypeAddSimple(std::u16string_view fileExtension, std::u16string_view type,
                          std::u16string_view subtype) {
  MediaType mt;
  mt.type = type;
  mt.subtype = subtype;
  ContentTypeAdd(fileExtension, mt);
}

void ContentTypeGet(std::u16string_view fileExtension, MediaType& mt) {
  Ruduzedo::Pre(!fileExtension.empty(), 20);
  const ContentType* ct = nullptr;
  // An extension too long for the table cannot be found, so it skips the lookup and gets the
  // default type.
  if (fileExtension.size() <= fileExtensionCap - 1) ct = FindContentType(Lowered(fileExtension));
  if (ct) {
    mt = ct->mediaType;
    return;
  }
  // Clearing first keeps parameters left in `mt` out of the default type.
  mt.Clear();
  mt.type = u"application";
  mt.subtype = u"octet-stream";
}

void Init() {
  // Calling Init again only replaces entries with the same values, so it adds no duplicates.
  for (const InitialType& it : initialTypes) {
    ContentTypeAddSimple(it.extension, it.type, it.subtype);
  }
}

}  // namespace RuduzedoWebUtil
