/*
 * Routes requests to the default, login and logout servlets and holds their localised texts.
 * Default::Do picks a handler by the first path element: the start page, the menu, a file below
 * file.rootPath or an include page below info->rootPath. Path elements go through PathOf, which
 * checks them, and FileName before any file name is built. The head element, the include container
 * and the menu list belong to the servlet and so are shared by all sessions; each request rewrites
 * them before writing its page. Only the menu data is kept per session, in Data stored in m->data.
 * Login and Logout end by handing the message to another servlet through Forward.
 */
#include "std/RudorovWebServlets.h"

#include <vector>

#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "host/VexohostFiles.h"
#include "std/RudorovWebServer.h"
#include "std/RudorovWebUtil.h"

namespace RudorovWebServlets {

namespace E = RuduzedoWebElements;
using Ruduzedo::Pre;
using RuduzedoWebUtil::ServletMsgPtr;

// Empty until Init registers the English and German records.
RuduzedoLocale::Rsrc rsrc;

namespace {

struct Texts {
  const char16_t* logout;
  const char16_t* mainMenu;
};
constexpr Texts english{u"Logout", u"Main-Menu"};
constexpr Texts german{u"Abmelden", u"Hauptmenü"};

std::shared_ptr<Rsrc> RsrcOf(const Texts& t) {
  auto r = std::make_shared<Rsrc>();
  r->logout = t.logout;
  r->mainMenu = t.mainMenu;
  return r;
}

using Path = std::vector<std::u16string>;

// The request's Accept-Language value; empty when the message has no request.
std::u16string Languages(const ServletMsgPtr& m) {
  return m->rq ? m->rq->acceptLanguage.Str() : std::u16string();
}

bool ElementAcceptable(std::u16string_view e) {
  // Together with the checks in PathOf, this keeps every looked-up name below the configured
  // folder.
  if (e.find(u'\\') != std::u16string_view::npos) return false;
  if (e.find(u"..") != std::u16string_view::npos) return false;
  // A drive letter or stream name would leave the folder on some hosts.
  if (e.find(u':') != std::u16string_view::npos) return false;
  for (char16_t c : e) {
    if (c < 0x20) return false;
  }
  return true;
}

// The path elements of `param` from `from` on, up to the first empty element; FALSE
// when the path may not be served.
bool PathOf(const RuduzedoTypes::StrArr& param, std::size_t from, Path& path) {
  path.clear();
  // The whole array is counted, route word included, not just the elements from `from` on.
  if (param.size() > static_cast<std::size_t>(pathElementsMax)) return false;
  bool ended = false;
  for (std::size_t i = from; i < param.size(); ++i) {
    // Trailing empty elements are dropped. For example {"docs","a",""} gives {"a"}, while
    // {"docs","a","","b"} is refused.
    if (param[i].empty()) {
      ended = true;
      continue;
    }
    // An empty element in the middle ("a//b") would make the rest absolute on hosts
    // that read "//" as a root.
    if (ended || !ElementAcceptable(param[i])) return false;
    path.push_back(param[i]);
  }
  return true;
}

// root + "/" + the elements; empty when it would be too long.
std::u16string FileName(std::u16string_view root, const Path& path) {
  // For example, root "HtDocs" with {"a","b.htm"} gives "HtDocs/a/b.htm". With an empty root no
  // separator is put before the first element.
  std::u16string name(root);
  for (const std::u16string& e : path) {
    if (!name.empty()) name.push_back(u'/');
    name += e;
  }
  return name.size() > fileNameMax ? std::u16string() : name;
}

Path Split(std::u16string_view s) {
  Path p = RuduzedoStrings::Unstring(s, u'/');
  return p;
}

// Restores an element's skip flag when the page is written.
class SkipFor {
 public:
  // The flag is set only when `skip` is true. The destructor restores the saved value, so a true
  // flag set elsewhere survives.
  SkipFor(const ElementPtr& e, bool skip) : e_(e), saved_(e && e->skipWrite) {
    if (e_ && skip) e_->skipWrite = true;
  }
  ~SkipFor() {
    if (e_) e_->skipWrite = saved_;
  }
  SkipFor(const SkipFor&) = delete;
  SkipFor& operator=(const SkipFor&) = delete;

 private:
  ElementPtr e_;
  bool saved_;
};

void Forward(const ServletMsgPtr& m, std::u16string_view path,
             const RuduzedoWebUtil::Servlet* self) {
  auto sm = Ruduzedo::Guard<RudorovWebServer::ServletMsg>(m);
  RudorovWebServer::ServerPtr server = sm ? sm->Owner() : nullptr;
  Pre(server != nullptr, 23);
  // The path replaces the message's parameters, so the target sees it as if it had been requested.
  m->ParamSetPath(path);
  RuduzedoWebUtil::ServletPtr target = server->Servlet(m->param.empty() ? u"" : m->param[0]);
  // The default servlet is the fallback, and `self` is never chosen, so a servlet cannot forward
  // to itself in a loop.
  if (!target || target.get() == self) target = server->Servlet(u"");
  if (!target || target.get() == self) {
    m->RespondError(RuduzedoWebUtil::sNotFound, msgUnknown);
    return;
  }
  RudorovWebServer::ServletCall(target, m);
}

}  // namespace

const Rsrc& RsrcGet(std::u16string_view languages) {
  if (auto r = Ruduzedo::Guard<Rsrc>(rsrc.Any(languages))) return *r;
  // Built once and used whenever no registered record fits, including before Init.
  static const std::shared_ptr<Rsrc> fallback = RsrcOf(english);
  return *fallback;
}

void Init() {
  // Calling Init again does nothing once the records exist.
  if (rsrc.list) return;
  rsrc.AnySet(u"en", RsrcOf(english));
  rsrc.AnySet(u"de", RsrcOf(german));
}

// ---- Include container ----

void InfoContainer::ListElems(RudorovWebElements::ElemMembers& m) {
  m(u"plugin", plugin);
  m(u"include", include);
  m(u"plugin2", plugin2);
}

// ---- Default ----

namespace {

void ServeFile(Default& d, const ServletMsgPtr& m, const Path& path) {
  const std::u16string name = FileName(d.file.rootPath, path);
  if (path.empty() || name.empty()) {
    // An empty path means "file not found"; a path whose name is too long means "path invalid".
    m->RespondError(RuduzedoWebUtil::sNotFound,
                    name.empty() && !path.empty() ? msgPathInvalid : msgFileNotFound);
    return;
  }
  RuduzedoWebHttp::ResponsePtr rs =
      VexohostFiles::factory ? RudorovWebUtil::ResponseFile(name) : nullptr;
  if (!rs) {
    m->RespondError(RuduzedoWebUtil::sNotFound, msgFileNotFound);
    return;
  }
  m->Respond(rs);
  // The response's body has been copied onto the connection.
  if (auto f = std::dynamic_pointer_cast<VexohostFiles::File>(rs->body.file)) f->Close();
}

void ShowInclude(Default& d, const ServletMsgPtr& m, std::u16string_view title, const Path& path) {
  const std::u16string name = FileName(d.info->rootPath, path);
  if (name.empty()) {
    m->RespondError(RuduzedoWebUtil::sNotFound, msgPathInvalid);
    return;
  }
  // The title is part of the request path: user text.
  d.h->doc->head.title.Set(E::Escaped(title, E::crlfSpace));
  d.h->form->action.Set(u"/");
  // Every include path is cleared and only the first is set. An empty path leaves the include
  // empty, so only the page frame is written.
  if (!d.info->include) d.info->include = RudorovWebElements::IncFileNew(u"");
  for (auto& p : d.info->include->path) p.Set(u"");
  d.info->include->path[0].Set(path.empty() ? std::u16string() : name);
  // The navigation region is skipped only while this page is written.
  SkipFor nav(d.h->nav, d.info->navSkip);
  m->RespondElem(d.h, d.info, d.t);
}

void ShowMenu(Default& d, const ServletMsgPtr& m, Data& data) {
  // The menu is built, stripped and sorted once per session and then reused from Data.
  if (!data.md) {
    RuduzedoWebElements3::MenuDataPtr md = RudorovWebElements::MenuCreate(m, d.menu.onlyAuthorized);
    if (md) md = md->Strip();
    if (md) md = md->Sort();
    data.md = md;
  }
  const std::u16string heading(RsrcGet(Languages(m)).mainMenu.Str());
  d.h->heading->string.Set(heading);
  d.h->doc->head.title.Set(d.menu.titlePrefix.Empty() ? heading
                                                      : d.menu.titlePrefix.Str() + u" " + heading);
  d.h->form->action.Set(u"/" + d.menu.uri.Str());
  if (!d.menu.menu) d.menu.menu = RuduzedoWebElements3::MenuListNew();
  // The menu element is shared by all sessions: it holds this session's data only
  // while the page is written.
  struct Detach {
    RuduzedoWebElements3::MenuListPtr& l;
    ~Detach() { l->md = nullptr; }
  } detach{d.menu.menu};
  // Attached only while RespondElem writes; the Detach destructor clears it afterwards.
  d.menu.menu->md = data.md;
  m->RespondElem(d.h, d.menu.menu, d.t);
}

void ShowStart(Default& d, const ServletMsgPtr& m) {
  // The first configured option wins, in this order: a start file, an include page, a servlet,
  // then an element.
  if (!d.start.filePath.Empty()) {
    Path path;
    const Path parts = Split(d.start.filePath);
    // The placeholder route word lets PathOf check the configured path like a request.
    RuduzedoTypes::StrArr param{u""};
    param.insert(param.end(), parts.begin(), parts.end());
    if (!PathOf(param, 1, path)) {
      m->RespondError(RuduzedoWebUtil::sNotFound, msgPathInvalid);
      return;
    }
    ServeFile(d, m, path);
    return;
  }
  if (!d.start.infoPath.Empty()) {
    Path path;
    // The title sits at index 1 as it does in "info/title/…", so checking starts at 2. For example
    // "a/b" gives {"", "Start", "a", "b"} and the path {"a","b"}.
    RuduzedoTypes::StrArr param{u"", d.start.title.Str()};
    const Path parts = Split(d.start.infoPath);
    param.insert(param.end(), parts.begin(), parts.end());
    if (!PathOf(param, 2, path)) {
      m->RespondError(RuduzedoWebUtil::sNotFound, msgPathInvalid);
      return;
    }
    ShowInclude(d, m, d.start.title, path);
    return;
  }
  if (d.start.servlet) {
    RudorovWebServer::ServletCall(d.start.servlet, m);
    return;
  }
  d.h->doc->head.title.Set(E::Escaped(d.start.title, E::crlfSpace));
  if (!d.start.elem) {
    d.h->heading->string.Set(u"<a href=\"/menu?session=" +
                             RuduzedoStrings::IntToStr(std::max(m->session, 0)) + u"\">Menu</a>");
  }
  d.h->form->action.Set(u"/");
  m->RespondElem(d.h, d.start.elem, d.t);
}

}  // namespace

void Default::Do(const ServletMsgPtr& m) {
  Pre(m != nullptr, 20);
  // The data ServletCall loaded for this session; it is created on first use and saved back under
  // this servlet's key when the answer is sent.
  DataPtr data = std::dynamic_pointer_cast<Data>(m->data);
  if (!data) {
    data = std::make_shared<Data>();
    m->data = data;
  }
  // The head is shared by all sessions, so it is reset before each page.
  h->Clear();
  h->form->method.Clear();

  const std::u16string route = m->param.empty() ? std::u16string() : m->param[0];
  if (route.empty()) {
    ShowStart(*this, m);
    return;
  }
  const bool isFile = route == file.uri.Str();
  const bool isInfo = route == info->uri.Str();
  // The menu route is checked first, so it wins when its uri equals the file or info uri.
  if (route == menu.uri.Str()) {
    ShowMenu(*this, m, *data);
    return;
  }
  if (!isFile && !isInfo) {
    m->RespondError(RuduzedoWebUtil::sNotFound, msgUnknown);
    return;
  }
  Path path;
  // File routes start their path at index 1 ("docs/a/b"). Info routes put the title at index 1, so
  // their path starts at 2 ("info/title/a/b").
  if (!PathOf(m->param, isFile ? 1 : 2, path)) {
    m->RespondError(RuduzedoWebUtil::sNotFound, msgPathInvalid);
    return;
  }
  if (isFile) {
    ServeFile(*this, m, path);
  } else {
    ShowInclude(*this, m, m->param.size() > 1 ? m->param[1] : std::u16string(), path);
  }
}

void Default::Info(std::u16string_view, RuduzedoWebUtil::ServletInfo& i) {
  i.Clear();
  // Hidden from the menu and without the authorisation option, so ServletCall never challenges for
  // it.
  i.opts = RuduzedoSets::SET{1} << RuduzedoWebUtil::oMenuHide;
}

DefaultPtr DefaultNew(const RudorovWebElements::HeadPtr& head,
                      const RudorovWebElements::TailPtr& tail) {
  Pre(head != nullptr, 20);
  Pre(tail != nullptr, 21);
  auto d = std::make_shared<Default>();
  d->h = head;
  d->t = tail;
  d->info = std::make_shared<InfoContainer>();
  d->info->include = RudorovWebElements::IncFileNew(u"");
  d->menu.menu = RuduzedoWebElements3::MenuListNew();
  d->menu.menu->class_.Set(u"menu");
  return d;
}

// ---- Login and logout ----

void Login::Do(const ServletMsgPtr& m) {
  Pre(m != nullptr, 20);
  // Info asks for authorisation, so ServletCall runs Do only for an authorised request; Do then
  // moves on to `path`.
  Forward(m, path, this);
}

void Login::Info(std::u16string_view, RuduzedoWebUtil::ServletInfo& i) {
  i.Clear();
  i.opts = (RuduzedoSets::SET{1} << RuduzedoWebUtil::oAuthorization) |
           (RuduzedoSets::SET{1} << RuduzedoWebUtil::oMenuHide);
}

LoginPtr LoginNew(std::u16string_view qualident) {
  auto l = std::make_shared<Login>();
  l->QualidentSet(qualident.empty() ? u"login" : qualident);
  return l;
}

void Logout::Do(const ServletMsgPtr& m) {
  Pre(m != nullptr, 20);
  auto sm = Ruduzedo::Guard<RudorovWebServer::ServletMsg>(m);
  RudorovWebServer::ServerPtr server = sm ? sm->Owner() : nullptr;
  Pre(server != nullptr, 23);
  // After this, the forwarded call finds no session for m->session, so the target runs without
  // session data and the answer counts no sequence.
  server->SessionClear(m->session);
  Forward(m, path, this);
}

void Logout::Info(std::u16string_view languages, RuduzedoWebUtil::ServletInfo& i) {
  i.Clear();
  // Listed in the menu's "System" group with the localised "Logout" text, and open without
  // authorisation.
  i.menu = u"System";
  i.name = RsrcGet(languages).logout.Str();
}

LogoutPtr LogoutNew(std::u16string_view qualident) {
  auto l = std::make_shared<Logout>();
  l->QualidentSet(qualident.empty() ? u"logout" : qualident);
  return l;
}

}  // namespace RudorovWebServlets
