#pragma once
// Containers: named groups of page elements that a servlet treats as one form element
// (write, read back from the query, check, clear) and binds to an object of the object
// model by field name. Includes: templates (a string, a text, a file) copied into the
// page with comment markers replaced by the session number, the request's sequence
// number or the fields of the surrounding container.
//
// A template marker is "<!--#" followed by words and ">": "<!--#session-->",
// "<!--#sequence -->", "<!--#elem name-->", "<!--#label name-->", "<!--#error name-->".
// Templates are streamed from their reader; nothing beyond a five-character look-ahead
// and the current marker's words is held.
//
// Single-threaded like every page element.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/Chars.h"
#include "base/core/RuduzedoScanners.h"
#include "base/core/RuduzedoTexts.h"
#include "base/core/RuduzedoTypes.h"
#include "base/objects/RuduzedoObjects.h"
#include "base/web/RuduzedoWebElements.h"

namespace RuduzedoWebContainers {

using RuduzedoWebElements::ElementPtr;
using RuduzedoWebElements::Param;

constexpr std::size_t fieldNameCap = 64;  // field names hold at most 63 characters
constexpr std::size_t idPrefixCap = 256;  // an entry's id prefix holds at most 255
constexpr int dynGrowth = 16;             // a Dyn starts with and grows by this many slots
constexpr int markerWordMax = 8;          // words collected from one marker
constexpr std::size_t markerWordLen = 255;
constexpr std::size_t checkMsgLen = 255;  // a check message is cut to this
constexpr int checkMsgCount = 32;         // message numbers 0..31

inline constexpr std::u16string_view markerStart = u"<!--#";

// One named element of a container. `written` is used during one `Write` only.
struct FieldEntry {
  Ruduzedo::Chars<fieldNameCap> name;  // empty: a free slot (Dyn)
  ElementPtr elem;
  bool written = false;
};
using FieldArr = std::vector<FieldEntry>;
using Fields = std::shared_ptr<FieldArr>;

// ---- Containers ----

class Container : public RuduzedoWebElements::ElemForm {
 public:
  // `SetDefault` of every element, then `SetDefaultExt`.
  void SetDefault() override;
  // The elements in array order, each under the container's prefix + "-" + name; an
  // include places fields itself, and a field it placed is not written again.
  // Inv: every entry has a name (100).
  void Write(Param& p, std::u16string_view idPrefix) override;
  // The worst of the form elements' checks and `CheckExt`.
  int Check(std::u16string_view languages) override;
  void Clear() override;  // ClearElems, then ClearExt
  // `Clear` of every form element, without the defaults of `ClearExt`: how a submitted
  // form is read, since a field left empty is not submitted at all and must read as no
  // value rather than as its default. Defaults are for new objects.
  void ClearElems();
  void ClearError() override;
  // Every form element reads its field. Pre: query (20). Inv: every entry named (100).
  void QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                std::u16string_view languages) override;

  virtual int CheckExt(std::u16string_view languages);  // base: cOk
  virtual void ClearExt() {}
  // The element of the first entry named `name`, or nil. Pre: name not empty (20).
  virtual ElementPtr Field(std::u16string_view name);
  // The entries in order; nil or empty for none.
  virtual RuduzedoWebContainers::Fields Fields() = 0;
  // Puts the object's check messages `set` (numbers 0..31) on the fields they name,
  // else on the first visible input. Pre: obj (20).
  virtual void ObjCheckMsg(const RuduzedoObjects::ComplexPtr& obj, RuduzedoObjects::Flags set,
                           std::u16string_view languages);
  // Copies the form elements' values into the object's fields of the same name
  // (`ObjName` of the entry name). Pre: obj (20).
  virtual void ObjGet(const RuduzedoObjects::ComplexPtr& obj);
  // Copies the object's fields into the form elements. Pre: obj (20).
  virtual void ObjSet(const RuduzedoObjects::ComplexPtr& obj);
  virtual void SetDefaultExt() {}
};
using ContainerPtr = std::shared_ptr<Container>;

// A container whose entries are added at run time; the slot array only grows.
class Dyn : public Container {
 public:
  RuduzedoWebContainers::Fields f;  // free slots have an empty name

  ElementPtr Field(std::u16string_view name) override;
  // A new array of the used entries, in slot order.
  RuduzedoWebContainers::Fields Fields() override;

  // Pre: name not empty (20), element present (21), name not present yet (22); a name
  // too long for a field name traps.
  void Add(std::u16string_view name, const ElementPtr& elem);
  // The slot of `name`, or -1.
  int Index(std::u16string_view name) const;
  // Pre: len > 0 (20); entries beyond `len` are dropped.
  void Resize(int len);
};
using DynPtr = std::shared_ptr<Dyn>;
DynPtr DynNew();  // 16 free slots, SetDefault done

// Captions of fields still without one: the field name with an upper-case first letter
// (a Button's string, a SubmitButton's value, the label of an input, selection or text
// area); nested containers too. Pre: c (20).
void SetLabelDefault(const ContainerPtr& c);
// Sets `readonly` of every input, selection and text area, nested containers too.
// Pre: c (20).
void SetReadOnly(const ContainerPtr& c, bool readonly);

// The id prefix of a field below `idPrefix`: idPrefix + "-" + name, or name alone when
// idPrefix is empty. Traps when it holds more than 255 characters.
std::u16string FieldPrefix(std::u16string_view idPrefix, std::u16string_view name);

// ---- Includes ----

class Include : public RuduzedoWebElements::Element {
 public:
  RuduzedoScanners::ReaderPtr rd;  // the reader of the template being written
  ElementPtr prefix, suffix;

  // `WriteComplex` without a field array: only session and sequence markers work.
  void Write(Param& p, std::u16string_view idPrefix) override;
  // A new reader at the start of the template; nil when there is none.
  virtual RuduzedoScanners::ReaderPtr RdNew() = 0;
  // Prefix ("-p"), the template with its markers replaced and a line break, suffix
  // ("-s"). `fields` (may be nil) are the fields that "elem", "label" and "error"
  // markers may place.
  virtual void WriteComplex(Param& p, std::u16string_view idPrefix,
                            const RuduzedoWebContainers::Fields& fields);
};
using IncludePtr = std::shared_ptr<Include>;

class IncString : public Include {
 public:
  RuduzedoTypes::DynStr string;  // nil: no template

  RuduzedoScanners::ReaderPtr RdNew() override;
};
using IncStringPtr = std::shared_ptr<IncString>;
IncStringPtr IncStringNew(std::u16string_view string);

class IncText : public Include {
 public:
  RuduzedoTexts::TextPtr text;  // nil: no template

  RuduzedoScanners::ReaderPtr RdNew() override;
};
using IncTextPtr = std::shared_ptr<IncText>;
IncTextPtr IncTextNew(const RuduzedoTexts::TextPtr& text);

}  // namespace RuduzedoWebContainers
