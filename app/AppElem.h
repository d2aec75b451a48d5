#pragma once
// Page elements that bind a form container to one object of an object manager: a view
// that shows the object (new or stored) and reads it back from the form, an edit
// element that checks and stores it (warnings are shown once and accepted on the next
// submission), and a delete element that asks before it removes the object.
//
// The elements are made per request. Form input never traps: a hidden id that is not a
// number, is negative or names an object of another type makes the view work on a new
// object.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/core/Chars.h"
#include "base/core/RuduzedoLocale.h"
#include "base/core/RuduzedoTypes.h"
#include "base/objects/RuduzedoObjects.h"
#include "base/web/RuduzedoWebContainers.h"
#include "base/web/RuduzedoWebElements.h"
#include "base/web/RuduzedoWebElementsForms.h"

namespace AppElem {

using RuduzedoWebElements::ElementPtr;
using RuduzedoWebElements::Param;

// Display states.
constexpr int dOk = 0, dWarn = 2, dError = 4;

constexpr std::size_t textCap = 64;

// Suffixes of the parts the elements write below their id prefix.
inline constexpr std::u16string_view idIdSuffix = u"-id";      // view: hidden object id
inline constexpr std::u16string_view idViewSuffix = u"-v";     // edit, delete: the view
inline constexpr std::u16string_view idForceSuffix = u"-f";    // edit: hidden force flag
inline constexpr std::u16string_view idSaveSuffix = u"-s";     // edit: save button
inline constexpr std::u16string_view idConfirmSuffix = u"-c";  // edit: save despite warnings
inline constexpr std::u16string_view idNoSuffix = u"-n";       // delete: keep button
inline constexpr std::u16string_view idYesSuffix = u"-y";      // delete: delete button
inline constexpr std::u16string_view idOuterSuffix = u"-sfx";  // edit, delete: suffix element

// Button and status texts of one language.
struct Rsrc : RuduzedoTypes::Any {
  using Text = Ruduzedo::Chars<textCap>;
  struct {
    Text no, yes, deleted;
  } delete_;
  struct {
    Text save, confirm, saved;
  } edit;
  struct {
    Text order, submit;
  } search;
};
// "en" (the default) and "de"; filled by Init.
extern RuduzedoLocale::Rsrc rsrc;
// The record that fits the languages best; the English texts before Init.
const Rsrc& RsrcGet(std::u16string_view languages);

// Shows one object of `om` in the container `con`.
class ObjView : public RuduzedoWebElements::ElemForm {
 public:
  RuduzedoObjects::OmPtr om;
  RuduzedoObjects::ComplexPtr obj;  // a new object of the edited type
  RuduzedoWebContainers::ContainerPtr con;
  int32_t id = 0;  // the object shown; 0: a new one
  struct {
    bool extended = false;                   // also run the object's own checks
    int step = RuduzedoObjects::stepUpdate;  // given to those checks
  } check;
  bool readonly = false;
  ElementPtr prefix, suffix;

  void SetDefault() override;
  // Prefix ("-p"), the hidden id ("-id"), the container ("-c"), read-only when
  // `readonly`, suffix ("-s"). Pre: idPrefix not empty (20).
  void Write(Param& p, std::u16string_view idPrefix) override;
  // The container's checks, with `check.extended` the object's checks on a copy of the
  // object holding the form's values. 0, 1 (warnings) or 2 (errors).
  int Check(std::u16string_view languages) override;
  void Clear() override;
  void ClearError() override;
  // The id from idPrefix + "-id" (an invalid text gives 0 and a warning log line),
  // then the container from idPrefix + "-c". Pre: query (20), idPrefix not empty (21).
  void QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                std::u16string_view languages) override;

  // Loads the manager's object `oid` when it exists and has the view's type, otherwise
  // a new object.
  virtual void Fill(int32_t oid);
  // Captions from the label lookup for the inputs, selections and text areas that
  // have none yet.
  virtual void LabelSet(std::u16string_view languages);
  // With `useOM` and a stored object `id`: that object, else a new one; the form's
  // values copied into it. Inv: the stored object has the view's type (100).
  virtual RuduzedoObjects::ComplexPtr ObjGet(bool useOM);
  // Loads `o` into the container; id := o.id. Pre: o has the view's type (20).
  virtual void ObjSet(const RuduzedoObjects::ComplexPtr& o);

  // The manager's object `oid` when it exists and has the view's type, else nil.
  RuduzedoObjects::ComplexPtr Stored(int32_t oid) const;
};
using ObjViewPtr = std::shared_ptr<ObjView>;
// Pre: om (20), obj (21) with a field table (22), con (23) with elements (24); the view
// keeps obj.New(), which has obj's qualident (25).
ObjViewPtr ObjViewNew(const RuduzedoObjects::OmPtr& om, const RuduzedoObjects::ComplexPtr& obj,
                      const RuduzedoWebContainers::ContainerPtr& con);

// Checks and stores the object of its view when `save` or `confirm` was pressed.
class Edit : public RuduzedoWebElements::ElemForm {
 public:
  ObjViewPtr ov;
  bool force = false;  // warnings were shown once and are now accepted
  // `confirm` is shown beside warnings and accepts them, as `save` does with `force`.
  RuduzedoWebElements::SubmitButtonPtr save, confirm;
  ElementPtr prefix, suffix;

  void SetDefault() override;
  // Prefix, the hidden force field ("-f", when set), the view ("-v"), the save button
  // ("-s") and, with `force`, the confirming button ("-c"), unless the view is read-only;
  // suffix ("-sfx").
  void Write(Param& p, std::u16string_view idPrefix) override;
  // Step update for a stored object, add for a new one; then the view's check.
  int Check(std::u16string_view languages) override;
  void Clear() override;
  void ClearError() override;
  void QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                std::u16string_view languages) override;

  // Without a pressed save or confirm button: 0 and nothing done (statusMsg stays empty).
  // Otherwise the extended check: 2 on errors; 1 on warnings not yet accepted (force
  // is set); else the object is added (the view takes its new id) or updated, the
  // persistence is flushed, statusMsg := the "saved" text, and 0.
  virtual int Do(std::u16string_view languages, std::u16string& statusMsg);
};
using EditPtr = std::shared_ptr<Edit>;
EditPtr EditNew(const ObjViewPtr& ov);  // pre: ov (20)

// Shows the object read-only and removes it when `yes` was pressed.
class Delete : public RuduzedoWebElements::ElemForm {
 public:
  ObjViewPtr ov;
  RuduzedoWebElements::SubmitButtonPtr no, yes;
  ElementPtr prefix, suffix;

  void SetDefault() override;
  // Prefix, `no` ("-n"), a spacer, `yes` ("-y"), the view read-only ("-v"), suffix.
  void Write(Param& p, std::u16string_view idPrefix) override;
  // The view's check with step remove.
  int Check(std::u16string_view languages) override;
  void Clear() override;
  void ClearError() override;
  void QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                std::u16string_view languages) override;

  // With `yes` pressed: the extended check with step remove; on errors 2 and nothing
  // removed; else the object is removed, the persistence flushed, statusMsg := the
  // "deleted" text, and 0. Without `yes`: 0 and nothing done. Inv: the view shows a
  // stored object (101).
  virtual int Do(std::u16string_view languages, std::u16string& statusMsg);
};
using DeletePtr = std::shared_ptr<Delete>;
DeletePtr DeleteNew(const ObjViewPtr& ov);  // pre: ov (20)

// Puts `msg` on the error label of an input, selection or text area with the class
// word of `res` (warn for 1, error for 2); messages accumulate. Nothing for other
// elements or res 0. Returns res.
int Mark(const ElementPtr& field, int res, std::u16string_view msg);

// Registers the English and German texts.
void Init();

}  // namespace AppElem
