#pragma once
// The standard page frame every servlet page shares: a head element (document start,
// navigation, menu, the opening of the page's one form, heading, information and status
// lines) and a tail that closes form and document; a "back to the main menu"
// navigation; menus built from the servlets registered with the server; the container
// whose fields are its own element members; and the include of a template file.
//
// A servlet keeps one head and one tail, calls `Head::Clear` before each page, sets
// title, heading and status, and writes head, content and tail.

#include <array>
#include <concepts>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/core/RuduzedoFileMappers.h"
#include "base/core/RuduzedoLocale.h"
#include "base/core/RuduzedoScanners.h"
#include "base/core/RuduzedoTypes.h"
#include "base/web/RuduzedoWebContainers.h"
#include "base/web/RuduzedoWebElements.h"
#include "base/web/RuduzedoWebElements3.h"
#include "base/web/RuduzedoWebElementsForms.h"
#include "base/web/RuduzedoWebUtil.h"
#include "host/VexohostFiles.h"
#include "std/RudorovWebServer.h"

namespace RudorovWebElements {

using RuduzedoWebElements::ElementPtr;
using RuduzedoWebElements::Param;

constexpr int incFilePaths = 4;

inline constexpr std::u16string_view navTemplate =
    u"<div id =\"nav\"><a href=\"/menu?session=<!--#session-->\">Menu</a></div>";
inline constexpr std::u16string_view iconDefault = u"/docs/favicon.ico";
inline constexpr std::u16string_view cssDefault = u"/docs/default.css";
// The module whose build time marks the pages.
inline constexpr std::u16string_view versionModule = u"RudorovWebServlets";
inline constexpr std::u16string_view statusWords = u"ok warn error";

// "Main-Menu" in the best of the languages.
std::u16string MainMenuText(std::u16string_view languages);

// ---- Reflective container ----

class Container;

// Collects a container's element members in the order they are listed, with their
// names: nested records joined with "-", array elements as "-i". In allocating mode
// every missing member of a concrete element type is created (SetDefault done) and
// nested reflective containers are allocated too.
class ElemMembers {
 public:
  explicit ElemMembers(bool allocate) : allocate_(allocate) {}

  template <class T>
  requires std::derived_from<T, RuduzedoWebElements::Element>
  void operator()(std::u16string_view name, std::shared_ptr<T>& p) { Visit(Path(name), p); }
  template <class E, std::size_t N>
  void operator()(std::u16string_view name, std::array<E, N>& a) {
    Visit(Path(name), a);
  }
  // A nested record: a struct with `void ListElems(ElemMembers&)`.
  template <class R>
  requires requires(R& r, ElemMembers& m) { r.ListElems(m); }
  void operator()(std::u16string_view name, R& r) { Visit(Path(name), r); }

  RuduzedoWebContainers::Fields Table() const;

 private:
  std::u16string Path(std::u16string_view name) const { return prefix_ + std::u16string(name); }

  template <class T>
  void Visit(const std::u16string& path, std::shared_ptr<T>& p) {
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
      if (allocate_ && !p) {
        p = std::make_shared<T>();
        p->SetDefault();
      }
    }
    if (allocate_ && p) Allocated(p.get());
    Add(path, p);
  }
  template <class E, std::size_t N>
  void Visit(const std::u16string& path, std::array<E, N>& a) {
    for (std::size_t i = 0; i < N; ++i) Visit(path + u"-" + Index(i), a[i]);
  }
  template <class R>
  requires requires(R& r, ElemMembers& m) { r.ListElems(m); }
  void Visit(const std::u16string& path, R& r) {
    std::u16string saved = prefix_;
    prefix_ = path + u"-";
    r.ListElems(*this);
    prefix_ = saved;
  }

  static std::u16string Index(std::size_t i);
  void Add(const std::u16string& path, const ElementPtr& e);
  void Allocated(RuduzedoWebElements::Element* e);  // allocates nested containers

  bool allocate_;
  std::u16string prefix_;
  RuduzedoWebContainers::FieldArr entries_;
};

// A container whose fields are its own element members, listed once per type by
// `ListElems` in declaration order.
class Container : public RuduzedoWebContainers::Container {
 public:
  bool cache = false;
  RuduzedoWebContainers::Fields fields;  // the cached array

  virtual void ListElems(ElemMembers& m) = 0;
  // The members as a field array; built once and kept when `cache` is set.
  RuduzedoWebContainers::Fields Fields() override;
  // Creates every missing element member (nested containers included) and sets `cache`.
  virtual void Allocate();
};
using ContainerPtr = std::shared_ptr<Container>;

// ---- File include ----

// The template is the first of `path` that names an existing, non-empty file, opened
// shared through the host file service and read with `charset` (UTF-8 when nil). No
// file, or no file service: nothing is written for the body.
class IncFile : public RuduzedoWebContainers::Include {
 public:
  std::array<RuduzedoTypes::DynStr, incFilePaths> path;
  RuduzedoFileMappers::CharsetPtr charset;

  RuduzedoScanners::ReaderPtr RdNew() override;
  void WriteComplex(Param& p, std::u16string_view idPrefix,
                    const RuduzedoWebContainers::Fields& fields) override;

 private:
  VexohostFiles::FilePtr file_;  // open while the template is written
};
using IncFilePtr = std::shared_ptr<IncFile>;
IncFilePtr IncFileNew(std::u16string_view path);

// ---- Head and tail ----

class Head : public RuduzedoWebElements::Element {
 public:
  RuduzedoWebElements::DocBeginPtr doc;
  ElementPtr preNav, nav, postNav, preMenu, menu, postMenu, preForm;
  RuduzedoWebElements::FormBeginPtr form;
  ElementPtr postForm;
  RuduzedoWebElements::GenericPtr heading, info, status;
  ElementPtr postStatus;

  // Creates the missing default regions; present regions get their own SetDefault.
  void SetDefault() override;
  // WritePrep, then each present region as idPrefix-<region>; a void title takes the
  // heading's text.
  void Write(Param& p, std::u16string_view idPrefix) override;
  virtual void Clear() { ClearBase(); }
  // Title and temporary stylesheets, menu, heading, info and status texts, status words.
  void ClearBase();
  // Called at the start of every Write with the request's session and languages.
  virtual void WritePrep(int session, std::u16string_view languages);
};
using HeadPtr = std::shared_ptr<Head>;
HeadPtr HeadNew();  // SetDefault done

class Tail : public RuduzedoWebElements::Element {
 public:
  ElementPtr preForm;
  RuduzedoWebElements::FormEndPtr form;
  ElementPtr preDoc;
  RuduzedoWebElements::DocEndPtr doc;

  void SetDefault() override;
  void Write(Param& p, std::u16string_view idPrefix) override;
};
using TailPtr = std::shared_ptr<Tail>;
TailPtr TailNew();  // SetDefault done

// ---- Navigation ----

// A link to the main menu and, below a servlet's own path, to the servlet's first page.
class Nav : public RuduzedoWebElements::Element {
 public:
  std::weak_ptr<RudorovWebServer::Server> s;  // the server owns the servlets that hold this
  ElementPtr prefix, suffix;

  void Write(Param& p, std::u16string_view idPrefix) override;
};
using NavPtr = std::shared_ptr<Nav>;
// Pre: s (20).
NavPtr NavNew(const RudorovWebServer::ServerPtr& s);

// A menu of the servlets registered with the message's server, by their information's
// menu, submenu and name; hidden servlets and, with `onlyAuthorized`, servlets the
// session may not use are left out. Nil when none is listed.
// Pre: m (20), m.rq (21), a message of the server with its server alive (22).
RuduzedoWebElements3::MenuDataPtr MenuCreate(const RuduzedoWebUtil::ServletMsgPtr& m,
                                             bool onlyAuthorized);

// Registers the navigation texts.
void Init();

}  // namespace RudorovWebElements
