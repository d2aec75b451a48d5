// The standard request log: one tab-separated line per answered request.

#include <string>

#include "base/core/RuduzedoStrings.h"
#include "host/VexohostFiles.h"
#include "std/RudorovWebServer.h"

namespace RudorovWebServer {

namespace {

constexpr char16_t tab = u'\t';

// A column must not break the line or the columns apart: the URI stem and the user
// agent come from the client, and an escaped tab or line break would forge a record.
std::u16string Column(std::u16string_view s) {
  std::u16string c(s);
  for (char16_t& ch : c) {
    if (ch < u' ') ch = u' ';
  }
  return c;
}

std::u16string NumberedName(std::u16string_view base, std::u16string_view prefix,
                            std::u16string_view ext, int number) {
  std::u16string name(base);
  name += prefix;
  if (number >= 0) name += RuduzedoStrings::IntToStr(number);
  if (!ext.empty()) {
    name += u".";
    name += ext;
  }
  return name;
}

// Opens an existing file exclusively, or creates it when it does not exist; nil when
// the file is held by another program (or cannot be made).
VexohostFiles::FilePtr OpenOrCreate(std::u16string_view name) {
  VexohostFiles::FactoryPtr fac = VexohostFiles::factory;
  VexohostFiles::FilePtr f = fac->FileOpen(name, false);
  if (f || fac->FileExists(name)) return f;
  return fac->FileNew(name);
}

}  // namespace

bool StdLog::Open() {
  if (!VexohostFiles::factory) return false;
  std::u16string pathName = pathAndName.Empty() ? std::u16string(stdLogName) : pathAndName.Str();
  std::u16string folder, fileName, prefix, ext;
  VexohostFiles::SplitPath(pathName, folder, fileName);
  if (fileName.empty()) return false;
  VexohostFiles::SplitFileName(fileName, prefix, ext);
  // The folder with its separator as written; nothing for a bare file name.
  std::u16string base = pathName.substr(0, pathName.size() - fileName.size());
  VexohostFiles::FilePtr f;
  for (int number = -1; !f && number < stdLogAlternatives; ++number) {
    f = OpenOrCreate(NumberedName(base, prefix, ext, number));
  }
  if (!f) return false;
  file_ = f;
  wr = f->WrNew();
  wr->PosSet(f->Len());
  if (f->Len() == 0) {
    Str(stdLogHeader);
    Str(u"\r\n");
  }
  return true;
}

void StdLog::Str(std::u16string_view s) {
  for (char16_t ch : s) c->Write(*wr, ch);
}

void StdLog::Write() {
  if (!wr && !Open()) return;
  RuduzedoDates::Date date;
  RuduzedoDates::Time time;
  stamp.Get(date, time);
  std::u16string stem, method, agent;
  if (rq) {
    rq->UriStem(stem);
    method = rq->method.Str();
    agent = rq->userAgent.Str();
  }
  const std::u16string columns[] = {
      stamp.Valid() ? date.StrGet(u"") : std::u16string(),
      stamp.Valid() ? time.StrGet() : std::u16string(),
      RuduzedoStrings::IntToStr(session),
      RuduzedoStrings::IntToStr(sequence),
      RuduzedoStrings::IntToStr(duration),
      method,
      u"/" + stem,
      agent,
      RuduzedoStrings::IntToStr(rs ? rs->statusCode : 0),
      std::u16string(RuduzedoTypes::SpStr(errorMsg)),
      std::u16string(RuduzedoTypes::SpStr(servletMsg)),
  };
  std::u16string line;
  for (const std::u16string& col : columns) {
    if (&col != columns) line += tab;
    line += Column(col);
  }
  Str(line);
  Str(u"\r\n");
  file_->Flush();
}

void StdLog::Close() {
  if (file_) {
    file_->Flush();
    file_->Close();
  }
  file_ = nullptr;
  wr = nullptr;
}

}  // namespace RudorovWebServer
