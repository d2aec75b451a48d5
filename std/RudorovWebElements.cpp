/*
 * Builds the page frame that servlet pages share. A head and a tail write their regions in a fixed
 * order. A navigation element links to the main menu and the current servlet. Menus are assembled
 * from the server's servlets. Reflective containers turn their element members into field tables
 * by passing an ElemMembers collector to their own ListElems, either only listing members or also
 * creating the missing ones. IncFile picks its template file in RdNew and keeps it open in file_
 * until WriteComplex returns. Init must run before MainMenuText can give anything but the English
 * fallback.
 */
#include "std/RudorovWebElements.h"

#include <algorithm>
#include <unordered_map>

#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "host/VexohostReflect.h"

namespace RudorovWebElements {

namespace E = RuduzedoWebElements;
using Ruduzedo::Pre;

namespace {

// Localized main-menu texts, filled by Init and read by MainMenuText.
RuduzedoLocale::Rsrc mainMenu;

constexpr std::u16string_view mainMenuEn = u"Main-Menu";
constexpr std::u16string_view mainMenuDe = u"Hauptmenü";

// Returns a copy with StripSpace applied, so that a name of spaces only becomes empty and counts
// as missing.
std::u16string Stripped(std::u16string_view s) {
  std::u16string r(s);
  RuduzedoStrings::StripSpace(r);
  return r;
}

}  // namespace

std::u16string MainMenuText(std::u16string_view languages) {
  std::u16string s = mainMenu.Str(languages);
  // With no matching registered text, for example before Init, the English text is returned.
  return s.empty() ? std::u16string(mainMenuEn) : s;
}

void Init() {
  // Once the resource holds a list, later calls return here and register nothing twice.
  if (mainMenu.list) return;
  mainMenu.StrSet(u"en", mainMenuEn);
  mainMenu.StrSet(u"de", mainMenuDe);
}

// ---- Reflective container ----

std::u16string ElemMembers::Index(std::size_t i) {
  return RuduzedoStrings::IntToStr(static_cast<int64_t>(i));
}

void ElemMembers::Add(const std::u16string& path, const ElementPtr& e) {
  RuduzedoWebContainers::FieldEntry fe;
  fe.name = path;  // traps when a member path is longer than a field name holds
  fe.elem = e;
  entries_.push_back(std::move(fe));
}

void ElemMembers::Allocated(E::Element* e) {
  // Only reflective containers recurse; other element types need nothing more.
  if (auto* c = dynamic_cast<Container*>(e)) c->Allocate();
}

RuduzedoWebContainers::Fields ElemMembers::Table() const {
  return std::make_shared<RuduzedoWebContainers::FieldArr>(entries_);
}

RuduzedoWebContainers::Fields Container::Fields() {
  // With cache set, the first built array is returned on every later call; without it, the table
  // is rebuilt each time, so member pointers changed in between are seen.
  if (cache && fields) return fields;
  // Listing mode creates nothing: null members enter the table with a null element.
  ElemMembers m(false);
  ListElems(m);
  RuduzedoWebContainers::Fields f = m.Table();
  if (cache) fields = f;
  return f;
}

void Container::Allocate() {
  if (cache && fields) return;  // done already (a nested container may be met twice)
  ElemMembers m(true);
  ListElems(m);
  fields = m.Table();
  // Set after fields, so Fields returns this array from now on.
  cache = true;
}

// ---- File include ----

RuduzedoScanners::ReaderPtr IncFile::RdNew() {
  // Forgets any earlier file, so a failed search leaves file_ null.
  file_ = nullptr;
  if (!VexohostFiles::factory) return nullptr;
  for (const RuduzedoTypes::DynStr& name : path) {
    // Void slots are skipped, so the path array may have gaps.
    if (name.IsVoid()) continue;
    VexohostFiles::FilePtr f = VexohostFiles::factory->FileOpen(name.Str(), true);
    if (!f) continue;
    // A file of no length counts as missing; it is closed and the next slot is tried.
    if (f->Len() <= 0) {
      f->Close();
      continue;
    }
    // Kept so that WriteComplex can close the file once the template is written.
    file_ = f;
    auto r = std::make_shared<RuduzedoScanners::ReFile>();
    r->rd = f->RdNew();
    r->charset = charset;
    return r;
  }
  return nullptr;
}

void IncFile::WriteComplex(Param& p, std::u16string_view idPrefix,
                           const RuduzedoWebContainers::Fields& fields) {
  // The destructor closes and clears file_ however Include::WriteComplex leaves, a thrown
  // exception included.
  struct Closer {
    VexohostFiles::FilePtr& file;
    ~Closer() {
      if (file) file->Close();
      file = nullptr;
    }
  } closer{file_};
  Include::WriteComplex(p, idPrefix, fields);
}

IncFilePtr IncFileNew(std::u16string_view name) {
  auto i = std::make_shared<IncFile>();
  // Only the first slot is set; an empty name leaves every slot void, so RdNew finds no file.
  if (!name.empty()) i->path[0].Set(name);
  i->SetDefault();
  return i;
}

// ---- Head ----

namespace {

E::GenericPtr GenericOf(std::u16string_view tag, std::u16string_view cls) {
  E::GenericPtr g = E::GenericNew();
  g->tag = tag;
  g->class_.Set(cls);
  return g;
}

void Default(const ElementPtr& e) {
  if (e) e->SetDefault();
}

}  // namespace

void Head::SetDefault() {
  // The first call builds the document start. The default stylesheet goes in only where the first
  // stylesheet's href is void. Later calls leave the existing doc to its own SetDefault.
  if (!doc) {
    doc = E::DocBeginNew();
    doc->head.link.shortcuticon.Set(iconDefault);
    if (doc->head.link.css[0].href.IsVoid()) doc->head.link.css[0].href.Set(cssDefault);
    if (VexohostReflect::factory) {
      VexohostReflect::factory->CompileDate(versionModule, doc->head.comment.version);
    }
  } else {
    doc->SetDefault();
  }
  // Optional regions are never created here; Default skips null ones.
  for (const ElementPtr& e :
       {preNav, postNav, preMenu, menu, postMenu, preForm, postForm, postStatus}) {
    Default(e);
  }
  // The default nav is a static template, not a Nav element.
  if (!nav) nav = RuduzedoWebContainers::IncStringNew(navTemplate);
  Default(nav);
  if (!form) {
    form = E::FormBeginNew();
    form->id.Set(u"form");
  }
  if (!heading) heading = GenericOf(u"h1", u"heading");
  if (!info) info = GenericOf(u"h2", u"info");
  if (!status) status = GenericOf(u"div", u"status");
}

void Head::ClearBase() {
  if (doc) doc->Clear();
  // The menu is dropped, so each page must set its own again.
  menu = nullptr;
  if (heading) heading->string.Set(u"");
  if (info) info->string.Set(u"");
  if (status) {
    status->string.Set(u"");
    // Only the status words are removed from the class; other classes stay.
    status->class_.Remove(statusWords);
  }
}

// Empty hook; subclasses override it to adjust regions per request.
void Head::WritePrep(int, std::u16string_view) {}

void Head::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  WritePrep(p.session, p.languages);
  E::WriteGuard guard(*this);
  // A void title takes the heading's text: heading "Users" gives title "Users", while a title
  // already set is kept.
  if (doc && doc->head.title.IsVoid() && heading && !heading->string.IsVoid()) {
    doc->head.title.Set(heading->string.Str());
  }
  // The array order is the output order, so the form opens after the menu and before heading, info
  // and status.
  const std::pair<std::u16string_view, ElementPtr> regions[] = {
      {u"-doc", doc},           {u"-preNav", preNav},        {u"-nav", nav},
      {u"-postNav", postNav},   {u"-preMenu", preMenu},      {u"-menu", menu},
      {u"-postMenu", postMenu}, {u"-preForm", preForm},      {u"-form", form},
      {u"-postForm", postForm}, {u"-heading", heading},      {u"-info", info},
      {u"-status", status},     {u"-postStatus", postStatus}};
  for (const auto& [suffix, e] : regions) E::WriteSub(p, e, idPrefix, suffix);
}

HeadPtr HeadNew() { return E::Made<Head>(); }

// ---- Tail ----

void Tail::SetDefault() {
  if (!form) form = E::FormEndNew();
  if (!doc) doc = E::DocEndNew();
  Default(preForm);
  Default(preDoc);
}

void Tail::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  E::WriteGuard guard(*this);
  // The form end comes before the document end, mirroring the head's order.
  E::WriteSub(p, preForm, idPrefix, u"-preForm");
  E::WriteSub(p, form, idPrefix, u"-form");
  E::WriteSub(p, preDoc, idPrefix, u"-preDoc");
  E::WriteSub(p, doc, idPrefix, u"-doc");
}

TailPtr TailNew() { return E::Made<Tail>(); }

// ---- Navigation ----

void Nav::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  E::WriteGuard guard(*this);
  RuduzedoTexts::Formatter& f = p.f;
  E::WriteSub(p, prefix, idPrefix, E::idPrefixSuffix);
  // A stem splitting into "shop" and "cart" yields both links. "shop" alone yields only the
  // main-menu link. "menu" or an empty first part yields no nav block at all.
  const std::vector<std::u16string> path = RuduzedoStrings::Unstring(p.uriStem.Str(), u'/');
  if (!path.empty() && !path[0].empty() && path[0] != u"menu") {
    // A negative session is written as 0.
    const int session = std::max(p.session, 0);
    f.WriteStr(u"<div id =\"nav\">");
    f.WriteLn();
    f.WriteTab();
    f.WriteStr(u"<a href=\"/menu?session=");
    f.WriteInt(session);
    f.WriteStr(u"\">");
    E::WriteEscaped(f, MainMenuText(p.languages), E::crlfSpace);
    f.WriteStr(u"</a>");
    f.WriteLn();
    // A server already gone gives no servlet link.
    RudorovWebServer::ServerPtr server = s.lock();
    RuduzedoWebUtil::ServletPtr servlet =
        path.size() > 1 && !path[1].empty() && server ? server->Servlet(path[0]) : nullptr;
    if (servlet) {
      RuduzedoWebUtil::ServletInfo info;
      servlet->Info(p.languages, info);
      f.WriteTab();
      f.WriteStr(u"<a href=\"/");
      E::WriteEscaped(f, path[0], E::crlfSpace);
      f.WriteStr(u"?session=");
      f.WriteInt(session);
      f.WriteStr(u"\">");
      // Without an information name, the link shows the servlet's qualident.
      E::WriteEscaped(f, info.name.Empty() ? servlet->qualident.Str() : info.name.Str(),
                      E::crlfSpace);
      f.WriteStr(u"</a>");
      f.WriteLn();
    }
    f.WriteStr(u"</div>");
    f.WriteLn();
  }
  E::WriteSub(p, suffix, idPrefix, E::idSuffixSuffix);
}

NavPtr NavNew(const RudorovWebServer::ServerPtr& s) {
  // Traps with code 20 when s is null.
  Pre(s != nullptr, 20);
  auto n = std::make_shared<Nav>();
  n->s = s;
  n->SetDefault();
  return n;
}

// ---- Menus of servlets ----

namespace {

// A menu built by paths of names, as `MenuBase::Set` builds it, without walking its
// chains for every servlet.
class MenuIndex {
 public:
  // Head of the top-level chain; null until the first Entry.
  RuduzedoWebElements3::MenuDataPtr first;

  // The entry named `name` below `parent` (nil: the top level), appended when missing.
  RuduzedoWebElements3::MenuDataPtr Entry(const RuduzedoWebElements3::MenuDataPtr& parent,
                                          std::u16string_view name) {
    // Chains are keyed by the parent's address, null for the top level; operator[] creates an
    // empty chain on the first call.
    Chain& chain = chains_[parent.get()];
    // A name already present returns its entry, so servlets sharing a menu or submenu share one
    // node.
    auto [it, added] = chain.named.try_emplace(std::u16string(name));
    if (!added) return it->second;
    auto e = RuduzedoWebElements3::MenuDataNew(name, u"");
    // A new entry follows the last sibling, or else becomes the parent's first sub, or else the
    // first top-level entry.
    if (chain.last) {
      chain.last->AddBehind(e);
    } else if (parent) {
      parent->sub = e;
    } else {
      first = e;
    }
    chain.last = e;
    it->second = e;
    return e;
  }

 private:
  struct Chain {
    RuduzedoWebElements3::MenuDataPtr last;
    std::unordered_map<std::u16string, RuduzedoWebElements3::MenuDataPtr> named;
  };
  // The named maps hold every entry, so the address keys stay valid for the index's lifetime.
  std::unordered_map<const RuduzedoWebElements3::MenuData*, Chain> chains_;
};

}  // namespace

RuduzedoWebElements3::MenuDataPtr MenuCreate(const RuduzedoWebUtil::ServletMsgPtr& msg,
                                             bool onlyAuthorized) {
  Pre(msg != nullptr, 20);
  Pre(msg->rq != nullptr, 21);
  // A message not of this server's type yields a null server and traps with code 22.
  auto m = std::dynamic_pointer_cast<RudorovWebServer::ServletMsg>(msg);
  RudorovWebServer::ServerPtr server = m ? m->Owner() : nullptr;
  Pre(server != nullptr, 22);
  const std::u16string languages(msg->rq->acceptLanguage.Str());
  MenuIndex menu;
  for (const RuduzedoWebUtil::ServletPtr& servlet : server->Servlets()) {
    RuduzedoWebUtil::ServletInfo info;
    servlet->Info(languages, info);
    if ((info.opts & (RuduzedoSets::SET{1} << RuduzedoWebUtil::oMenuHide)) != 0) continue;
    if (onlyAuthorized) {
      RuduzedoSets::SET keys = 0;
      RuduzedoTypes::AnyPtr data;
      // Keys and data from the check are discarded; only the verdict matters.
      if (!server->ServletAuth(servlet, m, keys, data)) continue;
    }
    std::u16string top = Stripped(info.menu);
    if (top.empty()) top = u"default";
    // Example: menu " Admin ", empty submenu, name "Users" gives the path "Admin", "Users"; empty
    // parts are skipped.
    RuduzedoWebElements3::MenuPath path{top};
    for (std::u16string_view t : {info.submenu.Str(), info.name.Str()}) {
      std::u16string s = Stripped(t);
      if (!s.empty()) path.push_back(std::move(s));
    }
    RuduzedoWebElements3::MenuDataPtr e;
    // Walks down from the top level, starting with a null parent; a later servlet with the same
    // path overwrites the leaf's uri.
    for (const std::u16string& name : path) e = menu.Entry(e, name);
    e->uri.Set(u"/" + servlet->qualident.Str());
    const std::u16string_view description = RuduzedoTypes::SpStr(info.description);
    if (!description.empty()) e->title.Set(description);
  }
  // Null when no servlet was listed.
  return menu.first;
}

}  // namespace RudorovWebElements
