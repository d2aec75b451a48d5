// The server object, connections, the cycle and the response path.

#include "std/RudorovWebServer.h"

#include <algorithm>
#include <array>
#include <exception>

#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "host/VexohostUtil.h"
#include "std/RudorovWebServer_Internal.h"

namespace RudorovWebServer {

using RuduzedoWebHttp::RequestPtr;
using RuduzedoWebHttp::ResponsePtr;

namespace {

constexpr std::u16string_view http11 = u"HTTP/1.1";
constexpr std::u16string_view connectionClose = u"close";
constexpr std::u16string_view expectContinue = u"100-continue";
constexpr std::string_view continueLine = "HTTP/1.1 100 Continue\r\n\r\n";

bool Has(RuduzedoSets::SET s, int element) { return (s >> element) & 1u; }

using RuduzedoStrings::Lowered;

// Whether the connection ends after this answer.
bool Closes(const RuduzedoWebHttp::Request& rq, const RuduzedoWebHttp::Response& rs) {
  return rq.httpVersion.Str() != http11 || Lowered(rq.connection) == connectionClose ||
         Lowered(rs.connection) == connectionClose ||
         rs.statusCode == RuduzedoWebHttp::sNotImplemented;
}

// The request an answer to refused input is adapted to: the client spoke HTTP/1.1 at
// best, and the connection closes after it.
RequestPtr StandInRequest() {
  auto rq = std::make_shared<RuduzedoWebHttp::Request>();
  rq->Clear();
  rq->httpVersion = http11;
  rq->connection = connectionClose;
  return rq;
}

}  // namespace

// ---- Connection ----

void Connection::InNew() {
  continued = nullptr;
  in.file = RuduzedoFiles::MemFileNew();
  in.wr = in.file->WrNew();
  in.reader.ConnectTo(in.file);
}

void Connection::OutNew() {
  out.file = RuduzedoFiles::MemFileNew();
  out.rd = out.file->RdNew();
  out.writer.ConnectTo(out.file);
}

namespace {

// A fresh memory file holding the bytes of `f` from `from` to its end.
RuduzedoFiles::FilePtr Rest(const RuduzedoFiles::FilePtr& f, int from,
                            RuduzedoFiles::WriterPtr& wr) {
  RuduzedoFiles::FilePtr g = RuduzedoFiles::MemFileNew();
  wr = g->WrNew();
  const int len = f->Len();
  if (from >= len) return g;
  RuduzedoFiles::ReaderPtr rd = f->RdNew();
  rd->PosSet(from);
  std::array<RuduzedoFiles::Byte, ioBlock> buf;
  for (int left = len - from; left > 0;) {
    int n = std::min(ioBlock, left);
    rd->ReadBlock(buf, 0, n);
    wr->WriteBlock(buf, 0, n);
    left -= n;
  }
  return g;
}

}  // namespace

// Copies only what is still pending, and only once the part let go outweighs it, so
// that each byte is copied a bounded number of times. Input is compacted only between
// requests: a pending request's body is a window on its file.
void Connection::Compact() {
  const int parsed = in.reader.pos;
  if (in.reader.msg == nullptr && in.reader.fault == 0 && parsed >= compactFrom &&
      parsed >= InputWaiting()) {
    in.file = Rest(in.file, parsed, in.wr);
    in.reader.ConnectTo(in.file);
    continued = nullptr;
  }
  const int sent = out.rd->Pos();
  if (sent >= compactFrom && sent >= OutputWaiting()) {
    RuduzedoFiles::WriterPtr wr;
    out.file = Rest(out.file, sent, wr);
    out.rd = out.file->RdNew();
    out.writer.ConnectTo(out.file);
    out.writer.pos = out.file->Len();
  }
}

bool Connection::Busy() const {
  ServletMsgPtr m = current.lock();
  return m && !m->sent;
}

bool Connection::Idle() const {
  return in.reader.msg == nullptr && in.reader.fault == 0 && InputWaiting() == 0 &&
         OutputWaiting() == 0 && !Busy();
}

// ---- Server ----

ServerPtr New(std::u16string_view bindAddr, int port) {
  Ruduzedo::Pre(VexohostNet::factory != nullptr, 20);
  Ruduzedo::Pre(port > 0, 21);
  int res = 0;
  VexohostNet::ListenerPtr l = VexohostNet::factory->ListenerNew(bindAddr, port, res);
  if (!l || res != 0) return nullptr;
  auto s = std::make_shared<Server>();
  s->listener = l;
  s->servlets = RuduzedoLists::New();
  s->sessions = RuduzedoTrees::New();
  s->connections = RuduzedoLists::NewOf<Connection>();
  s->messages = RuduzedoLists::New();
  s->random.SetDefault();
  s->port = port;
  return s;
}

void Server::Close() {
  if (listener) listener->Close();
  while (RuduzedoLists::NodePtr n = connections->RemHead()) {
    RuduzedoLists::As<Connection>(n)->stream->Close();
  }
  while (messages->RemHead()) {
  }
  if (log) log->Close();
  res = resClosed;
}

void Server::Cycle() {
  if (res >= resClosed) return;
  struct InCycle {
    bool& flag;
    explicit InCycle(bool& f) : flag(f) { flag = true; }
    ~InCycle() { flag = false; }
  } inCycle(inCycle_);
  ++cycle;
  TickOn();
  runAgain = false;
  Accept();
  RuduzedoLists::NodePtr next;
  for (RuduzedoLists::NodePtr n = connections->head(); n; n = next) {
    next = n->next();
    ConnectionPtr con = RuduzedoLists::As<Connection>(n);
    // One request per connection and cycle keeps clients fair; one that sent more is
    // served again in the next cycle, which then runs at once.
    if (ReadConnection(con) && con->InputWaiting() > 0 && !con->close) runAgain = true;
    WriteConnection(con);
    if (!con->stream->IsConnected()) {
      con->stream->Close();
      con->Remove();
      continue;
    }
    if (con->Idle() && (con->in.file->Len() > 0 || con->out.file->Len() > 0)) {
      con->InNew();
      con->OutNew();
    } else {
      con->Compact();
    }
  }
  SweepMessages();
  if (tick >= nextConnectionSweep_) {
    SweepConnections();
    nextConnectionSweep_ = (tick / connectionSweep + 1) * connectionSweep;
  }
  if (tick >= nextSessionSweep_) {
    SweepSessions();
    nextSessionSweep_ = (tick / sessionSweep + 1) * sessionSweep;
  }
  InterestsSet();
}

// The first cycle is tick 1; later ones add the clock's whole ticks since the last
// cycle, or one each without a clock.
void Server::TickOn() {
  if (!VexohostUtil::clock) {
    ++tick;
    clockTick_ = -1;
    return;
  }
  std::int64_t now = VexohostUtil::clock->Ticks() / tickMs;
  if (clockTick_ < 0 || tick == 0) {
    if (tick == 0) ++tick;
    clockTick_ = now;
    return;
  }
  if (now > clockTick_) {
    tick += now - clockTick_;
    clockTick_ = now;
  }
}

namespace {

// The first sweep (every `period` ticks, the next at `next`) in or after tick `due`.
std::int64_t SweepTick(std::int64_t due, std::int64_t next, std::int64_t period) {
  return std::max(next, (due + period - 1) / period * period);
}

}  // namespace

std::int64_t Server::NextTick() const {
  if (res >= resClosed) return noDeadline;
  if (runAgain) return tick;
  std::int64_t at = noDeadline;
  for (RuduzedoLists::NodePtr n = messages->head(); n; n = n->next()) {
    ServletMsgPtr m = Ruduzedo::Guard<ServletMsg>(n->data);
    if (!m->sent) at = std::min(at, m->tick + messageTimeout + 1);
  }
  for (RuduzedoLists::NodePtr n = connections->head(); n; n = n->next()) {
    Connection& con = RuduzedoLists::As<Connection>(n).operator*();
    if (!con.stream->IsConnected()) return tick;
    if (con.headSince >= 0) at = std::min(at, con.headSince + headDeadline);
    at = std::min(
        at, SweepTick(con.cycle + connectionTimeout + 1, nextConnectionSweep_, connectionSweep));
  }
  if (sessions->Len() > 0 && sessionsOldest_ != noDeadline) {
    at = std::min(at,
                  SweepTick(sessionsOldest_ + sessionTimeout + 1, nextSessionSweep_, sessionSweep));
  }
  return at;
}

std::int64_t Server::NextCycleAt() const {
  const std::int64_t at = NextTick();
  if (at == noDeadline) return noDeadline;
  if (at <= tick || !VexohostUtil::clock || clockTick_ < 0) return 0;
  return (clockTick_ + (at - tick)) * tickMs;
}

// Tells the stream which readiness should start the next cycle: input while there is
// room for it and the peer may still send, output while some waits.
void Server::InterestSet(Connection& con) {
  bool read = !con.stream->AtEnd() && (con.close || con.InputWaiting() < maxBufferedInput);
  con.stream->Interest(read, con.OutputWaiting() > 0);
}

void Server::InterestsSet() {
  for (RuduzedoLists::NodePtr n = connections->head(); n; n = n->next()) {
    InterestSet(*RuduzedoLists::As<Connection>(n));
  }
}

void Server::Accept() {
  while (VexohostNet::StreamPtr st = listener->Accept()) {
    auto con = std::make_shared<Connection>();
    con->stream = st;
    con->cycle = tick;
    con->InNew();
    con->OutNew();
    connections->AddTail(con);
  }
}

// Drains the socket into the input file (or, once the connection is closing, drops
// what arrives, so that closing does not meet unread bytes), then parses at most one
// request. A request already complete in the buffer is parsed even when nothing new
// arrived: pipelined requests would otherwise wait for bytes that never come. True when
// a request was dispatched.
bool Server::ReadConnection(const ConnectionPtr& con) {
  std::array<RuduzedoFiles::Byte, ioBlock> buf;
  int read = ioBlock;
  while (read == ioBlock && (con->close || con->InputWaiting() < maxBufferedInput)) {
    read = 0;
    if (con->stream->IsConnected()) con->stream->Read(buf, 0, ioBlock, read);
    if (read <= 0) break;
    con->cycle = tick;
    if (!con->close) con->in.wr->WriteBlock(buf, 0, read);
  }
  if (con->close || con->Busy() || con->OutputWaiting() >= maxPendingOutput) return false;
  RuduzedoWebHttp::HttpMsgPtr msg;
  int fault = con->in.reader.Read(msg);
  if (fault != 0) {
    RefuseInput(con, fault);
    return false;
  }
  if (!msg && con->in.reader.msg == nullptr && con->InputWaiting() > 0) {
    // Part of a head: it has a deadline, however slowly its bytes keep coming.
    if (con->headSince < 0) con->headSince = tick;
    if (tick - con->headSince >= headDeadline) {
      RefuseInput(con, RuduzedoWebHttp::sRequestTimeout);
      return false;
    }
  } else {
    con->headSince = -1;
  }
  if (!msg) {
    // A peer that has finished sending completes no further request: close once the
    // answers so far are out.
    if (con->stream->AtEnd()) {
      con->close = true;
    } else {
      ContinueIfExpected(con);
    }
    return false;
  }
  con->continued = nullptr;
  RequestPtr rq = std::dynamic_pointer_cast<RuduzedoWebHttp::Request>(msg);
  if (!rq) {  // a status line where a request line belongs
    RefuseInput(con, RuduzedoWebHttp::sBadRequest);
    return false;
  }
  Dispatch(con, rq);
  return true;
}

// A client that asks before sending its body gets the go-ahead as soon as the header
// is read; a body it must not send (too large) was refused at that point already.
void Server::ContinueIfExpected(const ConnectionPtr& con) {
  const RuduzedoWebHttp::HttpMsg* pending = con->in.reader.msg.get();
  if (pending == nullptr || pending == con->continued) return;
  auto rq = dynamic_cast<const RuduzedoWebHttp::Request*>(pending);
  if (rq == nullptr || rq->httpVersion.Str() != http11 || Lowered(rq->expect) != expectContinue)
    return;
  con->continued = pending;
  RuduzedoWebHttp::Writer& w = con->out.writer;
  w.wr->PosSet(w.pos);
  for (char ch : continueLine) w.wr->Write(static_cast<RuduzedoFiles::Byte>(ch));
  w.pos = w.wr->Pos();
}

void Server::RefuseInput(const ConnectionPtr& con, int status) {
  con->close = true;
  RespondOn(con, StandInRequest(), RuduzedoWebHttp::ResponseError(status, u"", u"", name));
}

void Server::WriteConnection(const ConnectionPtr& con) {
  std::array<RuduzedoFiles::Byte, ioBlock> buf;
  bool complete = true;
  while (complete && con->stream->IsConnected() && con->OutputWaiting() > 0) {
    int pos = con->out.rd->Pos();
    int n = std::min(ioBlock, con->OutputWaiting());
    con->out.rd->ReadBlock(buf, 0, n);
    int k = 0;
    con->stream->Write(buf, 0, n, k);
    if (k < n) {
      con->out.rd->PosSet(pos + k);
      complete = false;
    }
    if (k > 0) con->cycle = tick;
  }
  if (con->close && con->OutputWaiting() == 0) con->stream->Close();
}

void Server::Dispatch(const ConnectionPtr& con, const RequestPtr& rq) {
  auto m = std::make_shared<ServletMsg>();
  m->rq = rq;
  m->param.assign(paramCount, std::u16string());
  m->server = weak_from_this();
  m->con = con;
  m->cycle = cycle;
  m->tick = tick;
  if (VexohostUtil::clock) m->ticks = VexohostUtil::clock->Ticks();
  con->current = m;
  if (rq->httpVersion.Str() == http11 && rq->host.Empty()) {
    RespondOn(con, rq,
              RuduzedoWebHttp::ResponseError(RuduzedoWebHttp::sBadRequest, u"", msgNoHost, name));
    m->sent = true;
    return;
  }
  try {
    if (Refused(m)) return;
    m->query = rq->ParseQuery();
    std::u16string stem;
    rq->UriStem(stem, dispatchStemMax);
    m->ParamSetPath(stem);
    RuduzedoWebUtil::ServletPtr servlet = Servlet(m->param[0]);
    if (!servlet) servlet = Servlet(u"");
    if (!servlet) {
      RespondOn(con, rq,
                RuduzedoWebHttp::ResponseError(RuduzedoWebHttp::sNotFound, u"", msgNotFound, name));
      m->sent = true;
      return;
    }
    auto node = std::make_shared<RuduzedoLists::Node>();
    node->data = m;
    messages->AddTail(node);
    ServletCall(servlet, m);
  } catch (const Ruduzedo::Trap& t) {
    Failed(m, t);
  } catch (const std::exception& e) {
    Failed(m, Ruduzedo::Trap(0, e.what()));
  }
}

// A crash is not "not found": the client gets 500 at once and the trap goes to the
// reporter. When even that answer fails, the connection is dropped rather than left
// hanging.
void Server::Failed(const ServletMsgPtr& m, const Ruduzedo::Trap& trap) {
  ReportTrap(trap);
  if (m->sent) return;
  std::u16string msg(msgServletTrap);
  msg += RuduzedoStrings::IntToStr(trap.Code());
  msg += u").";
  try {
    m->RespondError(RuduzedoWebHttp::sInternalServerError, msg);
  } catch (const Ruduzedo::Trap& again) {
    ReportTrap(again);
    m->sent = true;
    m->con->stream->Close();
  }
}

void Server::ReportTrap(const Ruduzedo::Trap& trap) {
  if (trapReport) {
    trapReport(trap);
    return;
  }
  std::u16string text(u"RudorovWebServer.Cycle trap ");
  text += RuduzedoStrings::IntToStr(trap.Code());
  text += u" ";
  text += RuduzedoStrings::FromUtf8(trap.what());
  RuduzedoLog::Error(text);
}

void Server::SweepMessages() {
  RuduzedoLists::NodePtr next;
  for (RuduzedoLists::NodePtr n = messages->head(); n; n = next) {
    next = n->next();
    ServletMsgPtr m = Ruduzedo::Guard<ServletMsg>(n->data);
    if (m->sent) {
      n->Remove();
      continue;
    }
    if (cycle > m->cycle && tick > m->tick + messageTimeout) {
      n->Remove();
      m->RespondError(RuduzedoWebHttp::sNotFound, msgTimeout);
      // Sent now rather than a cycle later.
      if (m->con->list() != nullptr) WriteConnection(m->con);
    }
  }
}

void Server::SweepConnections() {
  RuduzedoLists::NodePtr next;
  for (RuduzedoLists::NodePtr n = connections->head(); n; n = next) {
    next = n->next();
    ConnectionPtr con = RuduzedoLists::As<Connection>(n);
    if (con->cycle + connectionTimeout < tick) {
      con->stream->Close();
      con->Remove();
    }
  }
}

void Server::SweepSessions() {
  SessionVisitor v;
  v.cycle = tick - sessionTimeout;
  v.tr = sessions.get();
  sessions->Do(v);
  sessionsOldest_ = v.oldestKept;
}

ResponsePtr Server::RespondOn(const ConnectionPtr& con, const RequestPtr& rq, ResponsePtr rs) {
  Ruduzedo::Pre(con != nullptr, 20);
  Ruduzedo::Pre(rq != nullptr, 21);
  Ruduzedo::Pre(rs != nullptr, 22);
  if (Has(rs->Valid(rq), RuduzedoWebHttp::vMust)) {
    std::u16string stem;
    rq->UriStem(stem, RuduzedoWebUtil::errorUriMax);
    rs = RuduzedoWebHttp::ResponseError(RuduzedoWebHttp::sInternalServerError, stem, msgMalformed,
                                        name);
    Ruduzedo::Inv(!Has(rs->Valid(rq), RuduzedoWebHttp::vMust), 100);
  }
  if (VexohostUtil::clock) {
    VexohostUtil::clock->Utc(rs->date);
  } else {
    rs->date.Clear();
  }
  if (rs->lastModified.year <= 0) {
    rs->lastModified = rs->date;
    const std::u16string& cc = rs->cacheControl.Str();
    if (cc == u"no-cache" || cc.find(u"no-store") != std::u16string::npos) rs->expires = rs->date;
  }
  if (rs->server.Empty()) rs->server = name.Str();
  if (rs->xContentTypeOptions.Empty()) rs->xContentTypeOptions = noSniff;
  if (rs->referrerPolicy.Empty()) rs->referrerPolicy = noReferrer;
  if (rs->xFrameOptions.Empty()) rs->xFrameOptions = sameOriginFrames;
  if (rs->contentSecurityPolicy.Empty()) rs->contentSecurityPolicy = contentPolicy;
  rs->AdaptTo(rq);
  Ruduzedo::Inv(!Has(rs->Valid(rq), RuduzedoWebHttp::vMust), 101);
  // An HTTP/1.1 client learns that the connection ends, instead of finding out.
  if (con->close || Closes(*rq, *rs)) {
    con->close = true;
    rs->connection = connectionClose;
  }
  con->out.writer.Write(rs);
  // Between cycles only the socket's room can start the cycle that sends the answer.
  if (!inCycle_) InterestSet(*con);
  return rs;
}

}  // namespace RudorovWebServer
