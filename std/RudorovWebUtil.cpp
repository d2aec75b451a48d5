/*
 * Builds an HTTP 200 response that streams a whole file from disk. ResponseFile opens the file
 * through the host file factory and sets status, caching and length from the opened file. It then
 * splits the path to get the media type from the name's extension and Last-Modified from the
 * containing folder's listing. Extension and Modified are the local helpers for those last two
 * steps.
 */
#include "std/RudorovWebUtil.h"

#include <string>

#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/web/RuduzedoWebUtil.h"
#include "host/VexohostFiles.h"

namespace RudorovWebUtil {

using RuduzedoWebHttp::ResponsePtr;

namespace {

using RuduzedoStrings::Lowered;

std::u16string Extension(std::u16string_view name) {
  std::u16string prefix, suffix;
  // An empty name skips SplitFileName and yields an empty extension, which sends the caller to the
  // octet-stream branch.
  if (!name.empty()) VexohostFiles::SplitFileName(name, prefix, suffix);
  return suffix;
}

// The modification stamp from the folder listing, names compared without case; a
// cleared stamp when the folder does not list the file.
RuduzedoDates::Stamp Modified(std::u16string_view path, std::u16string_view name) {
  const std::u16string wanted = Lowered(name);
  // The listing is a linked list walked to its end, one case-insensitive name comparison per
  // entry; the first match wins.
  for (auto fi = VexohostFiles::factory->FileList(path); fi; fi = fi->next) {
    if (Lowered(fi->name.Str()) == wanted) return fi->modified;
  }
  return {};
}

}  // namespace

ResponsePtr ResponseFile(std::u16string_view pathAndName) {
  Ruduzedo::Pre(!pathAndName.empty(), 20);
  Ruduzedo::Pre(VexohostFiles::factory != nullptr, 21);
  VexohostFiles::FilePtr file = VexohostFiles::factory->FileOpen(pathAndName, true);
  if (!file) return nullptr;

  auto rs = std::make_shared<RuduzedoWebHttp::Response>();
  rs->Clear();
  rs->statusCode = RuduzedoWebHttp::sOk;
  rs->reasonPhrase = RuduzedoWebHttp::StatusMsg(RuduzedoWebHttp::sOk);
  rs->cacheControl = fileCacheControl;
  rs->body.file = file;
  rs->body.pos = 0;
  // The body spans byte 0 to the file's length at open time, and Content-Length is copied from
  // that same value, so the two agree.
  rs->body.len = file->Len();
  rs->contentLength = rs->body.len;

  std::u16string path, name;
  VexohostFiles::SplitPath(pathAndName, path, name);
  const std::u16string ext = Extension(name);
  if (ext.empty()) {
    // What the table answers for an unknown extension.
    rs->contentType.type = u"application";
    rs->contentType.subtype = u"octet-stream";
  } else {
    RuduzedoWebUtil::ContentTypeGet(ext, rs->contentType);
  }
  rs->lastModified = Modified(path, name);
  return rs;
}

}  // namespace RudorovWebUtil
