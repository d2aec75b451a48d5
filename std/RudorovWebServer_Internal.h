#pragma once
// Shared by the files of the web server module only.

#include <memory>

#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoLists.h"
#include "base/http/RuduzedoWebHttp.h"
#include "host/VexohostNet.h"
#include "std/RudorovWebServer.h"

namespace RudorovWebServer {

// A client connection. Its input file collects the bytes received and is parsed by the
// HTTP reader; its output file collects the serialised answers, of which `out.rd`
// marks the first byte not yet sent. Both are replaced by fresh files whenever all
// input is parsed and all output sent, so a long keep-alive connection does not grow,
// and keep only their pending bytes once the parsed or sent part is large (`Compact`).
struct Connection : RuduzedoLists::NodeOf<Connection> {
  VexohostNet::StreamPtr stream;
  bool close = false;           // close the stream once all output is written
  std::int64_t cycle = 0;       // the last server tick in which bytes moved
  std::int64_t headSince = -1;  // the tick the incomplete head was first seen; -1: none

  struct {
    RuduzedoFiles::FilePtr file;
    RuduzedoFiles::WriterPtr wr;
    RuduzedoWebHttp::Reader reader;
  } in;
  struct {
    RuduzedoFiles::FilePtr file;
    RuduzedoFiles::ReaderPtr rd;
    RuduzedoWebHttp::Writer writer;
  } out;

  // The message last dispatched from this connection; no further request is parsed
  // while it is unanswered, so that answers leave in the order of the requests.
  std::weak_ptr<ServletMsg> current;
  // The pending request that has been told "100 Continue"; told once.
  const RuduzedoWebHttp::HttpMsg* continued = nullptr;

  void InNew();
  void OutNew();
  void Compact();
  bool Busy() const;
  int InputWaiting() const { return in.file->Len() - in.reader.pos; }
  int OutputWaiting() const { return out.file->Len() - out.rd->Pos(); }
  // All input parsed and all output sent.
  bool Idle() const;
};

}  // namespace RudorovWebServer
