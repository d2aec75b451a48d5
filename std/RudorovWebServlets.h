#pragma once
// The servlets every site needs: the default servlet (static files under "docs",
// include pages inside the standard page under "info", the main menu under "menu" and
// the start page at the root), a login servlet that demands authorisation and then
// shows the menu, and a logout servlet that ends the session.
//
// Request paths are user input. A file is only ever looked up below the configured
// folder: a path element may not hold "\", "..", ":" or control characters, an empty
// element may only end the path, and a path of more elements than a message holds is
// refused; each is answered 404 "path invalid".

#include <memory>
#include <string>
#include <string_view>

#include "base/core/Chars.h"
#include "base/core/RuduzedoLocale.h"
#include "base/core/RuduzedoTypes.h"
#include "base/web/RuduzedoWebElements3.h"
#include "base/web/RuduzedoWebUtil.h"
#include "std/RudorovWebElements.h"

namespace RudorovWebServlets {

using Ruduzedo::Chars;
using RuduzedoWebElements::ElementPtr;

// Path elements a request may have (its route word included).
constexpr int pathElementsMax = 16;
constexpr std::size_t fileNameMax = 2047;

inline constexpr std::u16string_view msgUnknown = u"param[0] unknown";
inline constexpr std::u16string_view msgPathInvalid = u"path invalid";
inline constexpr std::u16string_view msgFileNotFound = u"file not found";

// Localised texts.
struct Rsrc : RuduzedoTypes::Any {
  Chars<64> logout, mainMenu;
};
extern RuduzedoLocale::Rsrc rsrc;
// The record that fits the languages best; the English texts before Init.
const Rsrc& RsrcGet(std::u16string_view languages);

// The include page container: plugin, the include, plugin2.
class InfoContainer : public RudorovWebElements::Container {
 public:
  Chars<32> uri{u"info"};
  Chars<256> rootPath{u"HtInclude"};
  bool navSkip = false;  // no navigation region on include pages
  ElementPtr plugin, plugin2;
  RudorovWebElements::IncFilePtr include;

  void ListElems(RudorovWebElements::ElemMembers& m) override;
};
using InfoContainerPtr = std::shared_ptr<InfoContainer>;

// The default servlet's data in a session.
class Data : public RuduzedoTypes::Any {
 public:
  RuduzedoWebElements3::MenuDataPtr md;  // the session's menu; nil until first shown
};
using DataPtr = std::shared_ptr<Data>;

class Default : public RuduzedoWebUtil::Servlet {
 public:
  RudorovWebElements::HeadPtr h;
  RudorovWebElements::TailPtr t;
  struct {
    Chars<32> uri{u"docs"};
    Chars<256> rootPath{u"HtDocs"};
  } file;
  InfoContainerPtr info;
  struct {
    Chars<64> title{u"Start"};
    Chars<256> filePath;  // below file.rootPath
    Chars<256> infoPath;  // below info.rootPath
    RuduzedoWebUtil::ServletPtr servlet;
    ElementPtr elem;
  } start;
  struct {
    Chars<32> uri{u"menu"};
    Chars<64> titlePrefix;
    bool onlyAuthorized = true;
    RuduzedoWebElements3::MenuListPtr menu;
  } menu;

  void Do(const RuduzedoWebUtil::ServletMsgPtr& m) override;
  void Info(std::u16string_view languages, RuduzedoWebUtil::ServletInfo& info) override;
};
using DefaultPtr = std::shared_ptr<Default>;
// Pre: head (20), tail (21). The name stays empty: the default servlet.
DefaultPtr DefaultNew(const RudorovWebElements::HeadPtr& head,
                      const RudorovWebElements::TailPtr& tail);

class Login : public RuduzedoWebUtil::Servlet {
 public:
  Chars<256> path{u"menu"};  // forwarded to after authorisation

  void Do(const RuduzedoWebUtil::ServletMsgPtr& m) override;
  void Info(std::u16string_view languages, RuduzedoWebUtil::ServletInfo& info) override;
};
using LoginPtr = std::shared_ptr<Login>;
LoginPtr LoginNew(std::u16string_view qualident);  // "login" when empty

class Logout : public RuduzedoWebUtil::Servlet {
 public:
  Chars<256> path;  // empty: the start page

  void Do(const RuduzedoWebUtil::ServletMsgPtr& m) override;
  void Info(std::u16string_view languages, RuduzedoWebUtil::ServletInfo& info) override;
};
using LogoutPtr = std::shared_ptr<Logout>;
LogoutPtr LogoutNew(std::u16string_view qualident);  // "logout" when empty

// Registers the localised texts.
void Init();

}  // namespace RudorovWebServlets
