#pragma once
// Files on disk as ready HTTP responses.

#include <string_view>

#include "base/http/RuduzedoWebHttp.h"

namespace RudorovWebUtil {

// Files change rarely while the program runs: browsers may keep them an hour.
inline constexpr std::u16string_view fileCacheControl = u"max-age=3600";

// A 200 response whose body is the whole file, opened shared, with its media type from
// the content-type table and its modification time as Last-Modified (left unset when
// the folder listing does not show the file; the server then uses the current date).
// Nil when the file cannot be opened. Pre: name not empty (20), the host file factory
// is installed (21).
RuduzedoWebHttp::ResponsePtr ResponseFile(std::u16string_view pathAndName);

}  // namespace RudorovWebUtil
