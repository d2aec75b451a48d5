#pragma once
// A small HTTP/1.x server that never blocks and never starts a thread. All of its work
// happens in `Server::Cycle`, which the binding calls from the event loop whenever a
// socket is ready and when the server's next deadline has come (`NextCycleAt`):
// accept, move arrived bytes into each connection's memory input file, parse at most one
// request per connection, dispatch it to a servlet, serialise the answer into the
// connection's memory output file and write what the socket takes. Time is counted in
// 50 ms ticks of the clock; idle connections, forgotten sessions and unanswered requests
// are swept on tick counts.
//
// The server also keeps the servlet registry, the session store (random ids, per-servlet
// session data, response counters) and the optional authenticator, and hands every
// answered request to an optional request log (`ServerLog`, `StdLog`).
//
// Network input never traps: requests the reader refuses are answered 400, 413, 414 or
// 431 and the connection is closed; a trap inside a servlet is answered 500 and
// reported.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/Chars.h"
#include "base/core/RuduzedoDates.h"
#include "base/core/RuduzedoFileMappers.h"
#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoLists.h"
#include "base/core/RuduzedoMath.h"
#include "base/core/RuduzedoSets.h"
#include "base/core/RuduzedoTrees.h"
#include "base/core/RuduzedoTypes.h"
#include "base/core/Trap.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/web/RuduzedoWebUtil.h"
#include "host/VexohostFiles.h"
#include "host/VexohostNet.h"

namespace RudorovWebServer {

using Ruduzedo::Chars;

// ---- Constants ----

constexpr int resOk = 0, resClosed = 8;

// Every network read and write goes through a buffer of this size.
constexpr int ioBlock = 2048;
// `param` of a fresh message holds this many elements before the path is split into it.
constexpr int paramCount = 16;
// URI stem characters used to select the servlet.
constexpr int dispatchStemMax = 8191;

// Timeouts and sweeps count ticks: 50 ms of the clock each, however many cycles run in
// them (the binding runs a cycle whenever a socket is ready, and when a deadline has
// come; idle, ticks pass without any cycle). Without a clock every cycle counts as a tick.
constexpr int tickMs = 50;
// `NextTick` and `NextCycleAt` when nothing waits on time.
constexpr std::int64_t noDeadline = INT64_MAX;

// Sweep periods in ticks: both prime, so the two sweeps rarely share a tick.
constexpr int connectionSweep = 109;
constexpr int sessionSweep = 113;

constexpr int defaultSessionTimeout = 12000;    // ticks: 10 minutes
constexpr int defaultConnectionTimeout = 1200;  // ticks: 60 seconds
constexpr int defaultMessageTimeout = 0;        // answered in the dispatching tick

// Back pressure, so that a client cannot make a connection's buffers grow without
// bound: no more bytes are read while this much input waits unparsed (one request of
// the largest size the reader accepts fits), and no further request is parsed while
// this much output waits to be sent.
constexpr int maxBufferedInput =
    RuduzedoWebHttp::maxHeaderBlock + RuduzedoWebHttp::maxBodyLen + ioBlock;
constexpr int maxPendingOutput = 256 * 1024;
// Input already parsed and output already sent are let go once they reach this many bytes
// and outweigh what is kept, so a client that pipelines without pause (and so never lets
// its connection go idle) holds no more than its pending input and output.
constexpr int compactFrom = 64 * 1024;
// A request head must be complete this many ticks (60 s) after the server first saw its
// bytes; each new byte does not restart it. Else it is answered 408 and the connection
// closes.
constexpr int headDeadline = 1200;
// Every request without a session opens one, and each holds its last response until it
// expires; past this many sessions a tenth is dropped, those no request named again
// first (oldest first), then the least recently used, so that a client that never sends
// a session can neither grow memory for the whole timeout nor push out a session in use.
constexpr int maxSessions = 5000;

inline constexpr std::u16string_view defaultName = u"Vexo WebServer; https://praxoria.example/";

// The key prefix of a servlet's private session data; the servlet's name follows.
inline constexpr std::u16string_view sdqPrefix = u"RuduzedoWebUtil.Servlet.qualident ";
// A key holds the prefix and the longest servlet name.
constexpr std::size_t sessionKeyCap = sdqPrefix.size() + RuduzedoWebUtil::qualidentCap;

constexpr std::size_t credentialCap = 128;  // session user and password
constexpr std::size_t authFieldCap = 256;

// Headers on every answer: the browser guesses no types, sends no referrer, shows the
// pages in no foreign frame and loads nothing from elsewhere.
inline constexpr std::u16string_view noSniff = u"nosniff";
inline constexpr std::u16string_view noReferrer = u"no-referrer";
inline constexpr std::u16string_view sameOriginFrames = u"SAMEORIGIN";
inline constexpr std::u16string_view contentPolicy =
    u"default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    u"object-src 'self'; frame-ancestors 'self'; form-action 'self'; base-uri 'none'";

// Messages of the answers the server gives on its own.
inline constexpr std::u16string_view msgNoHost = u"The client MUST send a Host Header.";
inline constexpr std::u16string_view msgNotFound = u"The requested path was not found.";
inline constexpr std::u16string_view msgTimeout = u"Internal Response timeout.";
inline constexpr std::u16string_view msgNoAuthenticator = u"Authorization not possible.";
inline constexpr std::u16string_view msgWrongCredentials = u"Wrong/missing name and/or password.";
inline constexpr std::u16string_view msgMalformed = u"malformed response";
// Defaults of the two refusals (403); the binding words them for the program.
inline constexpr std::u16string_view msgForeignHost = u"Unknown host.";
inline constexpr std::u16string_view msgCrossOrigin = u"Request from a foreign page refused.";
// A trap ended the call; the trap code and ")." follow.
inline constexpr std::u16string_view msgServletTrap = u"Internal error (trap ";

class Server;
class ServletMsg;
struct Connection;  // internal: a client connection with its memory input and output
using ServerPtr = std::shared_ptr<Server>;
using ServletMsgPtr = std::shared_ptr<ServletMsg>;
using ConnectionPtr = std::shared_ptr<Connection>;

// ---- Sessions ----

// One entry of a session's data: `data` (inherited) stored under `qualident`.
class SessionData : public RuduzedoLists::Node {
 public:
  Chars<sessionKeyCap> qualident;

  // Accepts only session data.
  bool TypeCheck(const RuduzedoLists::Node& x) const override;
};
using SessionDataPtr = std::shared_ptr<SessionData>;

// A session, ordered by id in the server's session tree. Written only by the server.
class SessionNode : public RuduzedoTrees::Node {
 public:
  int id = 0;                   // 1 .. 2^31 - 2
  int sequence = 0;             // responses sent in this session so far
  std::int64_t cycle = 0;       // server tick of the last request dispatched in it
  bool returned = false;        // a request named it after it was handed out
  RuduzedoLists::ListPtr list;  // of SessionData
  RuduzedoWebHttp::ResponsePtr lastResponse;
  Chars<credentialCap> user, password;

  int Compare(const RuduzedoTrees::Node& x) const override;
};
using SessionNodePtr = std::shared_ptr<SessionNode>;

// Removes from `tr` every session last used before `cycle` (a server tick), and finds
// the earliest last use among those it keeps (`noDeadline` when it keeps none).
class SessionVisitor : public RuduzedoTrees::Visitor {
 public:
  std::int64_t cycle = 0;
  RuduzedoTrees::Tree* tr = nullptr;
  std::int64_t oldestKept = noDeadline;

  void Do(const RuduzedoTrees::NodePtr& n) override;
};

// ---- Authentication ----

// Decides whether a request may reach a servlet that demands authorisation. The server
// fills the fields (`SetFields`) before it asks.
class Authenticator {
 public:
  virtual ~Authenticator() = default;

  Chars<authFieldCap> rqUser, rqPw;  // Basic credentials of the current request
  Chars<authFieldCap> sUser, sPw;    // credentials stored in the current session
  Chars<authFieldCap> servletQualident;
  int session = 0;
  Chars<authFieldCap> realm;  // named in the Basic challenge
  // Called instead of answering a 401 challenge, when set.
  RuduzedoWebUtil::ServletPtr loginServlet;

  // Whether the credentials in the fields allow access to `servletQualident`; may also
  // give the access keys granted and an object describing the user.
  virtual bool Authorize(RuduzedoSets::SET& keys, RuduzedoTypes::AnyPtr& data) = 0;
  // Takes the credentials from the request and the session `sn` (may be nil). With a
  // login servlet, credentials sent with a request are kept in a session that has
  // none yet. Pre: m (20), m.rq (21).
  virtual void SetFields(const ServletMsg* m, const SessionNodePtr& sn);
};
using AuthenticatorPtr = std::shared_ptr<Authenticator>;

// ---- Request log ----

// Receives one record per answered request; the server fills the fields before each
// `Write`.
class ServerLog {
 public:
  virtual ~ServerLog() = default;

  RuduzedoWebHttp::RequestPtr rq;
  RuduzedoWebHttp::ResponsePtr rs;
  RuduzedoTrees::TreePtr query;
  int session = 0, sequence = 0;
  bool authorized = false;
  RuduzedoSets::SET keys = 0;
  RuduzedoTypes::StrPtr servletMsg;  // the servlet's note, or nil
  RuduzedoDates::Stamp stamp;        // UTC time of the answer
  int duration = -1;                 // ms from dispatch to answer; -1 without a clock
  RuduzedoTypes::StrPtr errorMsg;    // the message of an error answer, or nil

  virtual void Close() {}
  virtual void Write() = 0;
};
using ServerLogPtr = std::shared_ptr<ServerLog>;

inline constexpr std::u16string_view stdLogName = u"WebServerLog.txt";
// Numbers tried before the extension when the log file is held: none, then 0 .. 15.
constexpr int stdLogAlternatives = 16;
inline constexpr std::u16string_view stdLogHeader =
    u"Date\tTime\tSession\tSequence\tDuration (mSec)\trq.method\trq.uri-stem\t"
    u"rq.user-agent\trs.status-code\trs.error-message\tServlet-Msg";

// Appends each record as a tab-separated UTF-8 line to a text file ("WebServerLog.txt"
// by default), opened exclusively on the first write. A file that starts empty gets the
// header line first. When no file can be had, the record is dropped and the next write
// tries again.
class StdLog : public ServerLog {
 public:
  RuduzedoFiles::WriterPtr wr;  // nil until the first write
  RuduzedoFileMappers::CharsetPtr c = std::make_shared<RuduzedoFileMappers::ChUtf8>();
  Chars<256> pathAndName;  // empty: the default name

  void Close() override;
  void Write() override;

 private:
  bool Open();
  void Str(std::u16string_view s);

  VexohostFiles::FilePtr file_;
};
using StdLogPtr = std::shared_ptr<StdLog>;

// ---- Messages ----

// A request in flight, as the server dispatches it.
class ServletMsg : public RuduzedoWebUtil::ServletMsg {
 public:
  std::weak_ptr<Server> server;  // the owning server (held weakly: it owns the message)
  ConnectionPtr con;             // the connection the request came on
  bool sent = false;             // TRUE once a response has been written
  std::int64_t cycle = 0;        // the server cycle that dispatched the request
  std::int64_t tick = 0;         // the server tick in which it was dispatched
  Chars<RuduzedoWebUtil::qualidentCap> servletQualident;  // name of the handling servlet
  std::int64_t ticks = 0;                                 // clock ticks (ms) at dispatch

  // Answers once: saves the servlet's session data, counts the response in the session,
  // writes it onto the connection and records it in the request log. A second answer
  // is logged as an error and dropped. Pre: rs (20), rq (21).
  void Respond(const RuduzedoWebHttp::ResponsePtr& rs) override;
  // The error page with the server's name; the request log's `errorMsg` holds `msg`
  // while it is sent.
  void RespondError(int statusCode, std::u16string_view msg) override;
  // Stores `data` as the private session data of the servlet `servletQualident`; nil
  // removes it. Nothing happens when the session does not exist.
  void ServletSessionDataSave();

  ServerPtr Owner() const { return server.lock(); }
};

// ---- Server ----

// Where a trap that ended a servlet call goes after the 500 answer. The binding installs
// the host's trap reporter; without one the trap is logged as an error.
using TrapReport = std::function<void(const Ruduzedo::Trap& trap)>;

class Server : public std::enable_shared_from_this<Server> {
 public:
  // Read-only state.
  std::int64_t cycle = 0;
  std::int64_t tick = 0;  // ticks (`tickMs`) since the first cycle, counting that one
  // The last cycle left work that the next one can do at once (a further request
  // buffered on a connection that was just served): the binding runs it without waiting.
  bool runAgain = false;
  VexohostNet::ListenerPtr listener;
  RuduzedoLists::ListPtr servlets;     // nodes whose `data` is a Servlet; "" at the head
  RuduzedoTrees::TreePtr sessions;     // of SessionNode
  RuduzedoLists::ListPtr connections;  // of Connection
  RuduzedoLists::ListPtr messages;     // nodes whose `data` is a dispatched ServletMsg
  RuduzedoMath::Random random;         // session ids when there is no `randomSource`
  int port = 0;                        // the port listened on
  int res = resOk;

  // Exported settings.
  Chars<256> name{defaultName};
  AuthenticatorPtr auth;
  int sessionTimeout = defaultSessionTimeout;        // ticks
  int connectionTimeout = defaultConnectionTimeout;  // ticks
  int messageTimeout = defaultMessageTimeout;        // ticks
  ServerLogPtr log;
  TrapReport trapReport;
  // 32 bits nobody can predict, for each new session id; nil: the next value of `random`.
  std::function<std::uint32_t()> randomSource;
  // The host names (or addresses, IPv6 in brackets) a request may be addressed to, each
  // also with ":" and `port`, ignoring case and a trailing dot; empty: any. Others are
  // refused 403 with `foreignHostMsg`, so that a foreign name pointed at this computer
  // (DNS rebinding) reaches nothing.
  std::vector<std::u16string> hosts;
  std::u16string foreignHostMsg{msgForeignHost};
  // A write from another site's page (a method other than GET, HEAD and OPTIONS whose
  // Sec-Fetch-Site or, without it, Origin names another origin) is refused 403 with this.
  std::u16string crossOriginMsg{msgCrossOrigin};

  // Closes the listener, every connection and the request log; the server stays
  // closed (`res` = resClosed) and its cycle does nothing.
  void Close();
  // One cycle: accept, read, parse and dispatch, write, then the message, connection
  // and session sweeps. Nothing once closed.
  void Cycle();
  // The tick in which a cycle next has work that waits on time: an unanswered message
  // or an incomplete head reaching its timeout, the sweep that closes an idle
  // connection or drops an expired session. `tick` when work waits now (`runAgain`, a
  // connection to let go), `noDeadline` when nothing waits on time (or closed). Work
  // that waits on a socket is not counted: its readiness starts a cycle.
  std::int64_t NextTick() const;
  // When that tick begins, in ms of the clock (`VexohostUtil::clock`): the binding
  // sleeps until then unless a socket becomes ready. 0: at once. Without a clock every
  // cycle is a tick, so any deadline is at once.
  std::int64_t NextCycleAt() const;

  // The first servlet named `name` exactly, or nil.
  RuduzedoWebUtil::ServletPtr Servlet(std::u16string_view name) const;
  // Whether the current request may use `servlet`, for menus and links; gives the
  // access keys and the user's description. Pre: servlet (20), m (21), m.rq (22).
  bool ServletAuth(const RuduzedoWebUtil::ServletPtr& servlet, const ServletMsgPtr& m,
                   RuduzedoSets::SET& keys, RuduzedoTypes::AnyPtr& data);
  // Registers `servlet`: a servlet of the same name is replaced in place; otherwise it
  // is appended, the default servlet (empty name) at the head. Pre: servlet (20).
  void ServletRegister(const RuduzedoWebUtil::ServletPtr& servlet);
  void ServletRemove(std::u16string_view name);
  // All servlets in registry order; empty when none is registered.
  std::vector<RuduzedoWebUtil::ServletPtr> Servlets() const;

  void SessionClear(int id);
  // The data stored under `key`, or nil. Pre: the session exists (20), key (21).
  RuduzedoTypes::AnyPtr SessionData(int id, std::u16string_view key);
  // Replaces or appends the data under `key`. Pre: the session exists (20), key not
  // empty and not longer than a key holds (21), data (22).
  void SessionDataAdd(int id, std::u16string_view key, const RuduzedoTypes::AnyPtr& data);
  // Pre: the session exists (20).
  void SessionDataRemove(int id, std::u16string_view key);
  // The session `id`; when it is not found (or `id` <= 0) and `createNew` is set, a
  // new session with a fresh random id that no other session has; else nil.
  SessionNodePtr SessionNode(int id, bool createNew);
  // Stores the credentials (cut to their fields) in the session, if it exists.
  void SessionUserSet(int id, std::u16string_view user, std::u16string_view password);

  // Internal: completes `rs` (date, expiry, server name, adaptation to the request; a
  // response that must not be sent becomes a 500 page) and appends it to the
  // connection's output; returns the response written.
  RuduzedoWebHttp::ResponsePtr RespondOn(const ConnectionPtr& con,
                                         const RuduzedoWebHttp::RequestPtr& rq,
                                         RuduzedoWebHttp::ResponsePtr rs);

 private:
  std::int64_t clockTick_ = -1;  // the clock's tick at the last cycle; -1: not read yet
  std::int64_t nextConnectionSweep_ = connectionSweep;
  std::int64_t nextSessionSweep_ = sessionSweep;
  // No session was last used before this tick: exact after each session sweep, lowered
  // by each new session, and later uses only raise the true value.
  std::int64_t sessionsOldest_ = noDeadline;
  bool inCycle_ = false;  // an answer given outside a cycle must ask for one

  void InterestSet(Connection& con);

  void TickOn();
  void Accept();
  bool ReadConnection(const ConnectionPtr& con);
  void ContinueIfExpected(const ConnectionPtr& con);
  void InterestsSet();
  void WriteConnection(const ConnectionPtr& con);
  void Dispatch(const ConnectionPtr& con, const RuduzedoWebHttp::RequestPtr& rq);
  bool Refused(const ServletMsgPtr& m);
  int NewSessionId();
  void Failed(const ServletMsgPtr& m, const Ruduzedo::Trap& trap);
  void RefuseInput(const ConnectionPtr& con, int status);
  void SweepMessages();
  void SweepConnections();
  void SweepSessions();
  void EvictOldSessions();
  void ReportTrap(const Ruduzedo::Trap& trap);
  RuduzedoLists::NodePtr ServletNodeOf(std::u16string_view name) const;
  SessionDataPtr SessionDataOf(const SessionNodePtr& sn, std::u16string_view key) const;
  SessionNodePtr SessionExisting(int id, int precondition);
};

// A server listening on `bindAddr` (empty: all interfaces) and `port`, with the
// defaults; nil when no listener can be had (for example the port is taken).
// Pre: the network factory is installed (20), port > 0 (21).
ServerPtr New(std::u16string_view bindAddr, int port);

// Whether a Host value (name or address, with or without ":" `port`) names one of
// `hosts`; case and one trailing dot of the name do not count. An empty list allows any
// value.
bool HostAllowed(std::u16string_view host, const std::vector<std::u16string>& hosts, int port);
// Whether a request is a write that another site's page sent: its method is none of
// GET, HEAD and OPTIONS, and Sec-Fetch-Site is neither "same-origin" nor "none", or,
// only when that header is absent, Origin is present and not "http://" + its Host.
bool CrossOriginWrite(const RuduzedoWebHttp::Request& rq);

// Runs `servlet` on `m`: binds the session (from the query field "session" for a
// message fresh from the network; a forwarded message keeps its session and saves the
// previous servlet's data first), loads the servlet's session data, authorises and
// calls `Do`. Servlets use it to forward a request. `m` must be a message of this
// module. Pre: servlet (20), m (21), m.rq (22), m.server (23).
void ServletCall(const RuduzedoWebUtil::ServletPtr& servlet,
                 const RuduzedoWebUtil::ServletMsgPtr& m);

}  // namespace RudorovWebServer
