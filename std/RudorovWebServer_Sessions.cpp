// The servlet registry, sessions with their per-servlet data, authorisation, the
// servlet call and the answering of dispatched messages.

#include "std/RudorovWebServer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/core/RuduzedoLog.h"
#include "host/VexohostUtil.h"
#include "std/RudorovWebServer_Internal.h"

namespace RudorovWebServer {

using RuduzedoWebUtil::ServletPtr;

namespace {

constexpr std::u16string_view sessionField = u"session";
constexpr std::u16string_view callTag = u"RudorovWebServer.ServletCall";
constexpr std::u16string_view twiceMsg =
    u"RudorovWebServer.ServletMsg.Respond already sent, additional attempt is forbidden";
constexpr int maxIdDigits = 10;

// Tests bit `element` of the set, with bit 0 as the lowest.
bool Has(RuduzedoSets::SET s, int element) { return (s >> element) & 1u; }

// The session id a client sent: decimal digits within the id range, else 0 (which
// starts a new session).
int SessionIdOf(const RuduzedoTrees::TreePtr& query) {
  if (!query) return 0;
  RuduzedoWebHttp::QueryNodePtr qn = RuduzedoWebHttp::QueryNodeGet(query, sessionField);
  if (!qn || !qn->val) return 0;
  std::u16string_view s = *qn->val;
  if (s.empty() || s.size() > maxIdDigits) return 0;
  std::int64_t id = 0;
  for (char16_t ch : s) {
    if (ch < u'0' || ch > u'9') return 0;
    id = id * 10 + (ch - u'0');
  }
  return id < RuduzedoMath::Random::modulus ? static_cast<int>(id) : 0;
}

std::u16string SessionKey(std::u16string_view servletName) {
  std::u16string key(sdqPrefix);
  key += servletName;
  return key;
}

void Challenge(const ServletMsgPtr& m, const Server& s) {
  std::u16string stem;
  m->rq->UriStem(stem, RuduzedoWebUtil::errorUriMax);
  RuduzedoWebHttp::ResponsePtr rs = RuduzedoWebHttp::ResponseError(
      RuduzedoWebHttp::sUnauthorized, stem, msgWrongCredentials, s.name);
  std::u16string challenge(u"Basic realm=\"");
  challenge += s.auth->realm.Empty() ? std::u16string_view(u"realm") : s.auth->realm.Str();
  challenge += u"\"";
  rs->wwwAuthenticate.SetCut(challenge);
  m->Respond(rs);
}

}  // namespace

// ---- Session records ----

bool SessionData::TypeCheck(const RuduzedoLists::Node& x) const {
  return dynamic_cast<const SessionData*>(&x) != nullptr;
}

int SessionNode::Compare(const RuduzedoTrees::Node& x) const {
  const auto& o = dynamic_cast<const SessionNode&>(x);
  // Three-way result of -1, 0 or 1, computed without subtraction so large ids cannot overflow.
  return (id > o.id) - (id < o.id);
}

void SessionVisitor::Do(const RuduzedoTrees::NodePtr& n) {
  SessionNodePtr sn = Ruduzedo::Guard<SessionNode>(n);
  // Sessions last used before the visitor's cycle are removed. Among the kept ones, the earliest
  // cycle is recorded in oldestKept.
  if (sn->cycle < cycle) {
    tr->Remove(*sn);
    return;
  }
  oldestKept = std::min(oldestKept, sn->cycle);
}

// ---- Registry ----

RuduzedoLists::NodePtr Server::ServletNodeOf(std::u16string_view name) const {
  for (RuduzedoLists::NodePtr n = servlets->head(); n; n = n->next()) {
    // A linear scan that stops at the first servlet whose qualident equals `name`.
    if (Ruduzedo::Guard<RuduzedoWebUtil::Servlet>(n->data)->qualident.Str() == name) return n;
  }
  return nullptr;
}

ServletPtr Server::Servlet(std::u16string_view name) const {
  RuduzedoLists::NodePtr n = ServletNodeOf(name);
  return n ? Ruduzedo::Guard<RuduzedoWebUtil::Servlet>(n->data) : nullptr;
}

void Server::ServletRegister(const ServletPtr& servlet) {
  Ruduzedo::Pre(servlet != nullptr, 20);
  // Registering a name again replaces the servlet in its existing node, so its place in the list
  // stays the same.
  if (RuduzedoLists::NodePtr n = ServletNodeOf(servlet->qualident)) {
    n->data = servlet;
    return;
  }
  auto n = std::make_shared<RuduzedoLists::Node>();
  n->data = servlet;
  // The unnamed (default) servlet goes to the head; named ones are appended in registration order.
  if (servlet->qualident.Empty()) {
    servlets->AddHead(n);
  } else {
    servlets->AddTail(n);
  }
}

void Server::ServletRemove(std::u16string_view name) {
  if (RuduzedoLists::NodePtr n = ServletNodeOf(name)) n->Remove();
}

std::vector<ServletPtr> Server::Servlets() const {
  std::vector<ServletPtr> all;
  all.reserve(servlets->len());
  for (RuduzedoLists::NodePtr n = servlets->head(); n; n = n->next()) {
    all.push_back(Ruduzedo::Guard<RuduzedoWebUtil::Servlet>(n->data));
  }
  return all;
}

bool Server::ServletAuth(const ServletPtr& servlet, const ServletMsgPtr& m, RuduzedoSets::SET& keys,
                         RuduzedoTypes::AnyPtr& data) {
  Ruduzedo::Pre(servlet != nullptr, 20);
  Ruduzedo::Pre(m != nullptr, 21);
  Ruduzedo::Pre(m->rq != nullptr, 22);
  RuduzedoWebUtil::ServletInfo info;
  servlet->Info(m->rq->acceptLanguage, info);
  // A servlet that does not ask for authorisation passes with no keys and no data, even when no
  // authenticator is set.
  if (!Has(info.opts, RuduzedoWebUtil::oAuthorization)) {
    keys = 0;
    data = nullptr;
    return true;
  }
  if (!auth) return false;
  // The session may be unknown; SetFields then clears the fields of any earlier session.
  auth->SetFields(m.get(), SessionNode(m->session, false));
  auth->servletQualident = servlet->qualident.Str();
  return auth->Authorize(keys, data);
}

// ---- Sessions ----

SessionNodePtr Server::SessionNode(int id, bool createNew) {
  auto key = std::make_shared<RudorovWebServer::SessionNode>();
  // Ids of 0 or below are never looked up, so such a request always gets a new session when
  // createNew is set.
  if (id > 0) {
    key->id = id;
    if (RuduzedoTrees::NodePtr n = sessions->Find(*key)) {
      return Ruduzedo::Guard<RudorovWebServer::SessionNode>(n);
    }
  }
  if (!createNew) return nullptr;
  // Eviction happens before the insert, so the tree grows by at most one beyond maxSessions before
  // it shrinks again.
  if (sessions->Len() >= maxSessions) EvictOldSessions();
  // Draws again until the id is unused, so a new session never takes over an existing one.
  do {
    key->id = NewSessionId();
  } while (sessions->Find(*key));
  key->list = RuduzedoLists::NewOf<RudorovWebServer::SessionData>();
  key->cycle = tick;
  sessionsOldest_ = std::min(sessionsOldest_, tick);
  sessions->Add(key);
  return key;
}

// Each id on its own from the random source, so that none tells anything of another;
// a source that keeps giving values out of range falls back to the generator.
int Server::NewSessionId() {
  constexpr int tries = 64;
  for (int k = 0; randomSource && k < tries; ++k) {
    // The top bit is masked off to keep the value non-negative. Only values in [1, modulus) are
    // accepted, which is the same range SessionIdOf accepts from clients.
    const std::uint32_t r = randomSource() & 0x7FFFFFFFu;
    if (r >= 1 && r < static_cast<std::uint32_t>(RuduzedoMath::Random::modulus))
      return static_cast<int>(r);
  }
  return random.Int();
}

// Removes a tenth of the sessions: first those no request named again, oldest first
// (anonymous requests open them by the thousand), then the least recently used. A
// returned session used in this tick stays (a message dispatched in it may still refer
// to it).
void Server::EvictOldSessions() {
  struct Entry {
    bool returned;
    std::int64_t cycle;
    int id;
  };
  struct Collect : RuduzedoTrees::Visitor {
    std::vector<Entry> all;
    void Do(const RuduzedoTrees::NodePtr& n) override {
      auto sn = Ruduzedo::Guard<RudorovWebServer::SessionNode>(n);
      all.push_back({sn->returned, sn->cycle, sn->id});
    }
  } c;
  sessions->Do(c);
  if (c.all.empty()) return;
  // A tenth of the sessions, but at least one. For example 25 sessions give 2, and 5 give 1.
  const std::size_t count = std::max<std::size_t>(c.all.size() / 10, 1);
  auto order = [](const Entry& a, const Entry& b) {
    // Sessions never returned come before returned ones; within each group, lower cycles come
    // first.
    return a.returned != b.returned ? !a.returned : a.cycle < b.cycle;
  };
  // Partitions the entries so that the first `count` are the smallest under `order`; their order
  // among themselves is not sorted.
  std::nth_element(c.all.begin(), c.all.begin() + static_cast<std::ptrdiff_t>(count - 1),
                   c.all.end(), order);
  for (std::size_t k = 0; k < count; ++k) {
    const Entry& e = c.all[k];
    // This entry is skipped and not replaced, so fewer than `count` sessions may be removed.
    if (e.returned && e.cycle >= tick) continue;
    if (SessionNodePtr sn = SessionNode(e.id, false)) sessions->Remove(*sn);
  }
}

SessionNodePtr Server::SessionExisting(int id, int precondition) {
  SessionNodePtr sn = SessionNode(id, false);
  // A missing session fails the precondition with the code the caller gives.
  Ruduzedo::Pre(sn != nullptr, precondition);
  return sn;
}

SessionDataPtr Server::SessionDataOf(const SessionNodePtr& sn, std::u16string_view key) const {
  for (RuduzedoLists::NodePtr n = sn->list->head(); n; n = n->next()) {
    SessionDataPtr sd = RuduzedoLists::As<RudorovWebServer::SessionData>(n);
    // Entries are matched by exact qualident; the first match wins.
    if (sd->qualident.Str() == key) return sd;
  }
  return nullptr;
}

void Server::SessionClear(int id) {
  if (SessionNodePtr sn = SessionNode(id, false)) sessions->Remove(*sn);
}

RuduzedoTypes::AnyPtr Server::SessionData(int id, std::u16string_view key) {
  SessionNodePtr sn = SessionExisting(id, 20);
  Ruduzedo::Pre(!key.empty(), 21);
  SessionDataPtr sd = SessionDataOf(sn, key);
  return sd ? sd->data : nullptr;
}

void Server::SessionDataAdd(int id, std::u16string_view key, const RuduzedoTypes::AnyPtr& data) {
  SessionNodePtr sn = SessionExisting(id, 20);
  // The key must be non-empty and shorter than sessionKeyCap.
  Ruduzedo::Pre(!key.empty() && key.size() < sessionKeyCap, 21);
  Ruduzedo::Pre(data != nullptr, 22);
  // An existing entry only has its data replaced, so each key appears once per session.
  if (SessionDataPtr sd = SessionDataOf(sn, key)) {
    sd->data = data;
    return;
  }
  auto sd = std::make_shared<RudorovWebServer::SessionData>();
  sd->qualident = key;
  sd->data = data;
  sn->list->AddTail(sd);
}

void Server::SessionDataRemove(int id, std::u16string_view key) {
  SessionNodePtr sn = SessionExisting(id, 20);
  if (SessionDataPtr sd = SessionDataOf(sn, key)) sd->Remove();
}

void Server::SessionUserSet(int id, std::u16string_view user, std::u16string_view password) {
  SessionNodePtr sn = SessionNode(id, false);
  // An unknown session is ignored without failing a precondition.
  if (!sn) return;
  sn->user.SetCut(user);
  sn->password.SetCut(password);
}

// ---- Authenticator ----

void Authenticator::SetFields(const ServletMsg* m, const SessionNodePtr& sn) {
  Ruduzedo::Pre(m != nullptr, 20);
  Ruduzedo::Pre(m->rq != nullptr, 21);
  rqUser = m->rq->authorization.user.Str();
  rqPw = m->rq->authorization.pw.Str();
  servletQualident = m->servletQualident.Str();
  // Without a session nothing of an earlier request's session may remain.
  sUser.Clear();
  sPw.Clear();
  session = 0;
  if (!sn) return;
  if (loginServlet) {
    // With a login servlet, the first credentials a request sends are stored in the session; later
    // requests cannot overwrite them.
    if (sn->user.Empty() && !rqUser.Empty()) sn->user.SetCut(rqUser);
    if (sn->password.Empty() && !rqPw.Empty()) sn->password.SetCut(rqPw);
  }
  sUser = sn->user.Str();
  sPw = sn->password.Str();
  session = sn->id;
}

// ---- Servlet call ----

void ServletCall(const ServletPtr& servlet, const RuduzedoWebUtil::ServletMsgPtr& msg) {
  Ruduzedo::Pre(servlet != nullptr, 20);
  Ruduzedo::Pre(msg != nullptr, 21);
  ServletMsgPtr m = Ruduzedo::Guard<ServletMsg>(msg);
  Ruduzedo::Pre(m->rq != nullptr, 22);
  ServerPtr s = m->Owner();
  Ruduzedo::Pre(s != nullptr, 23);

  SessionNodePtr sn;
  // A message without a session comes straight from a request. A non-zero session means a servlet
  // is handing the message on, for example through ServletCall from another servlet.
  if (m->session == 0) {
    const int asked = SessionIdOf(m->query);
    sn = s->SessionNode(asked, true);
    // For example, the query "session=123" with session 123 present marks the id as issued and the
    // session as returned. When no such session exists, a new random id is made.
    m->sessionIssued = asked > 0 && sn->id == asked;
    if (m->sessionIssued) sn->returned = true;
    sn->cycle = s->tick;
    m->session = sn->id;
    m->sequence = sn->sequence;
  } else {
    // The previous servlet's data is stored under its own key before this servlet's data replaces
    // m->data.
    m->ServletSessionDataSave();
    m->data = nullptr;
    sn = s->SessionNode(m->session, false);
  }
  if (sn) m->data = s->SessionData(sn->id, SessionKey(servlet->qualident));
  m->servletQualident = servlet->qualident.Str();
  m->auth = RuduzedoWebUtil::Auth{};
  if (s->auth) {
    s->auth->SetFields(m.get(), sn);
    // The unnamed default servlet is always authorised; every other servlet asks the
    // authenticator.
    if (servlet->qualident.Empty()) {
      m->auth.ok = true;
    } else {
      m->auth.ok = s->auth->Authorize(m->auth.keys, m->auth.data);
    }
  }
  RuduzedoWebUtil::ServletInfo info;
  // Info is asked with no languages, since only the option bits are read here.
  servlet->Info(u"", info);
  if (Has(info.opts, RuduzedoWebUtil::oAuthorization) && !m->auth.ok) {
    if (!s->auth) {
      m->RespondError(RuduzedoWebHttp::sInternalServerError, msgNoAuthenticator);
    } else if (s->auth->loginServlet) {
      // Unauthorised requests go to the login servlet, which does its own answering, instead of a
      // 401 challenge.
      s->auth->loginServlet->Do(m);
    } else {
      Challenge(m, *s);
    }
    return;
  }
  RuduzedoLog::Debug(callTag, servlet->qualident.Str() + u" start");
  servlet->Do(m);
  RuduzedoLog::Debug(callTag, servlet->qualident.Str() + u" end");
}

// ---- Answering ----

void ServletMsg::ServletSessionDataSave() {
  ServerPtr s = Owner();
  if (!s) return;
  SessionNodePtr sn = s->SessionNode(session, false);
  if (!sn) return;
  std::u16string key = SessionKey(servletQualident);
  if (data) {
    s->SessionDataAdd(session, key, data);
  } else {
    s->SessionDataRemove(session, key);
  }
}

void ServletMsg::Respond(const RuduzedoWebHttp::ResponsePtr& rs) {
  Ruduzedo::Pre(rs != nullptr, 20);
  Ruduzedo::Pre(rq != nullptr, 21);
  // A second answer only logs an error; the first one stands.
  if (sent) {
    RuduzedoLog::Error(twiceMsg);
    return;
  }
  ServerPtr s = Owner();
  if (!s || !con) {  // the server is gone: nobody is left to send to
    sent = true;
    responded = true;
    return;
  }
  // Session data is saved before the answer goes out, so the next request in the session sees it.
  ServletSessionDataSave();
  SessionNodePtr sn = s->SessionNode(session, false);
  RuduzedoWebHttp::ResponsePtr written = s->RespondOn(con, rq, rs);
  sent = true;
  if (sn) {
    // The sequence counts answers per session; the message logs the value it read when it was
    // dispatched.
    ++sn->sequence;
    sn->lastResponse = written;
  }
  if (s->log) {
    ServerLog& l = *s->log;
    l.rq = rq;
    l.rs = written;
    l.query = query;
    l.session = session;
    l.sequence = sequence;
    l.authorized = auth.ok;
    l.keys = auth.keys;
    l.servletMsg = logMsg;
    l.stamp.Clear();
    l.duration = -1;
    if (VexohostUtil::clock) {
      VexohostUtil::clock->Utc(l.stamp);
      std::int64_t now = VexohostUtil::clock->Ticks();
      // The duration is the clock ticks since the message's `ticks`. It stays -1 without a clock
      // or when the clock reads 0.
      if (now != 0) l.duration = static_cast<int>(now - ticks);
    }
    l.Write();
  }
  responded = true;
}

void ServletMsg::RespondError(int statusCode, std::u16string_view msg) {
  ServerPtr s = Owner();
  std::u16string stem;
  if (rq) rq->UriStem(stem, RuduzedoWebUtil::errorUriMax);
  RuduzedoWebHttp::ResponsePtr rs =
      RuduzedoWebHttp::ResponseError(statusCode, stem, msg, s ? s->name.Str() : u"");
  ServerLogPtr log = s ? s->log : nullptr;
  if (log) log->errorMsg = std::u16string(msg);
  // The destructor clears errorMsg after Respond returns, including when it exits early, so the
  // message reaches only this answer's log line.
  struct ClearAfter {
    ServerLogPtr log;
    ~ClearAfter() {
      if (log) log->errorMsg.reset();
    }
  } clear{log};
  Respond(rs);
}

}  // namespace RudorovWebServer
