/*
 * Writes text-like input fields, file fields and submit buttons, reads their submitted values from
 * the query tree and checks them. Input carries the shared path. SetDefaultBase sets up the flags,
 * label and error label, and WriteBase writes label, field and error label in that order. QuerySet
 * fills the value, and Check clears the last message before writing any new one into the error
 * label. File and SubmitButton reuse that path with their own query reading and checks.
 * WriteStandIn puts a temporary text into a field for the length of one write.
 */
#include "base/web/RuduzedoWebElementsForms.h"

#include <algorithm>
#include <iterator>

#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/web/RuduzedoWebElementsForms_Common.h"
#include "base/web/RuduzedoWebValueText.h"

// The input element and the inputs without a typed value: file fields and submit
// buttons.

namespace RuduzedoWebElements {

using namespace forms;
using RuduzedoTypes::DynStr;

namespace {

// The accepted type words. The empty word at the end lets a type that WriteBase has cleared pass
// the lookup.
constexpr std::u16string_view inputTypes[] = {u"text",   u"password", u"checkbox", u"radio",
                                              u"submit", u"reset",    u"file",     u"hidden",
                                              u"image",  u"button",   u""};

}  // namespace

// ---- Input ----

void Input::SetDefault() {
  SetDefaultBase(u"");
  // Only a size of zero or less is replaced by inputSizeDefault.
  if (size <= 0) size = inputSizeDefault;
}

void Input::Write(Param& p, std::u16string_view idPrefix) { WriteBase(p, idPrefix); }

int Input::Check(std::u16string_view languages) {
  ClearError();
  // A hidden field is checked only for being mandatory. Any failing result of the mandatory check
  // is returned at once.
  if (const int r = CheckMandatory(languages); r != cOk || type == u"hidden") return r;
  const std::u16string why =
      RuduzedoWebValue::Text{maxlength}.Rejection(value.Str(), languages, MessagesGet(languages));
  return why.empty() ? cOk : Message(cError, why);
}

void Input::Clear() {
  ClearBase();
  // absent is reset along with the value, so a cleared field no longer reports a missing
  // submission.
  absent = false;
}

void Input::ClearError() { ClearErrorLabel(error); }

void Input::QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                     std::u16string_view) {
  auto n = Field(query, idPrefix);
  // absent records whether the form sent the field with a value. When it did not, the old value
  // stays.
  absent = !n || !n->val;
  if (!absent) value.Set(*n->val);
}

void Input::ClearBase() { value.Set(u""); }

void Input::SetDefaultBase(std::u16string_view classes) {
  mandatory = false;
  disabled = false;
  readonly = false;
  class_.Add(classes);
  value.Set(u"");
  // Example: classes "file" gives the label the class words "input file" and the error label
  // "inpute file", whose Br takes "input file".
  std::u16string words = Concat({u"input ", classes});
  // Label and error label are created only when missing, so ones set by the caller survive.
  if (!label) label = LabelWithClass(words);
  if (!error) error = ErrorLabel(Concat({u"inpute ", classes}), words);
}

void Input::WriteBase(Param& p, std::u16string_view idPrefix) {
  Pre(!idPrefix.empty(), 20);
  if (skipWrite) return;
  WriteGuard guard(*this);
  Formatter& f = p.f;
  // The type is lowered and stored back. An unknown word is logged and cleared.
  type = Lowered(type.Str());
  if (std::find(std::begin(inputTypes), std::end(inputTypes), type.Str()) == std::end(inputTypes)) {
    RuduzedoLog::Error(Concat({u"RuduzedoWebElements.Input.WriteBase.type ", type, u" is wrong."}));
    type.Clear();
  }
  // A hidden field writes no label, no error label and no attributes besides name and value. It
  // writes nothing at all while its value is void.
  if (type == u"hidden") {
    if (value.IsVoid()) return;
    f.WriteStr(u"<input type=\"hidden\" name=\"");
    WriteEscaped(f, idPrefix, crlfSpace);
    f.WriteStr(u"\" value=\"");
    WriteEscaped(f, value.Str(), crlfSpace);
    f.WriteStr(u"\" />");
    return;
  }
  // The label's for attribute points at this id: the field's own id, or else idPrefix.
  std::u16string fieldId(id.IsVoid() ? idPrefix : id.Str());
  if (label) {
    label->for_.Set(fieldId);
    ClassFlagsSet(label->class_, mandatory, disabled, readonly);
    WriteSub(p, label, idPrefix, idLabelSuffix);
  }
  // Read-only with roSpan set, the value is shown as escaped text in a span instead of an input
  // element.
  if (readonly && roSpan) {
    Class c = class_;
    c.Add(u"input readonly");
    OpenTag(f, u"span", c, fieldId, style, title);
    f.WriteChar(u'>');
    WriteEscaped(f, value.Str(), crlfSpace);
    WriteLine(f, u"</span>");
  } else {
    ClassFlagsSet(class_, mandatory, disabled, readonly);
    OpenTag(f, u"input", class_, fieldId, style, title);
    WriteAttr(f, u"type", type);
    WriteAttr(f, u"name", idPrefix);
    WriteAttrP(f, u"value", value);
    // Check boxes and radio buttons are marked checked whenever their value is not void.
    WriteAttrB(f, u"checked", (type == u"checkbox" || type == u"radio") && !value.IsVoid());
    // maxlength, size and tabindex are written only when positive.
    if (maxlength > 0) WriteAttrI(f, u"maxlength", maxlength);
    if (size > 0) WriteAttrI(f, u"size", size);
    if (tabindex > 0) WriteAttrI(f, u"tabindex", tabindex);
    WriteAttrB(f, u"disabled", disabled);
    WriteAttrB(f, u"readonly", readonly);
    // A hook for the attributes of subclasses; File writes accept here.
    WriteAttrsExt(f);
    WriteLine(f, u" />");
  }
  WriteSub(p, error, idPrefix, idErrorSuffix);
}

// The mandatory checks skip any field that is not written, disabled or read-only.
bool Input::Editable() const { return !skipWrite && !disabled && !readonly; }

bool Input::MessageShown() const {
  return error && (error->class_.In(u"error") || error->class_.In(u"warn"));
}

int Input::Message(int code, std::u16string_view msg) {
  error->string.Set(Escaped(msg, crlfSpace));
  // A warning code adds the class word warn, and any other code adds error. The code is passed
  // back so checks can return it directly.
  error->class_.Add(code == cWarn ? u"warn" : u"error");
  return code;
}

int Input::CheckMandatory(std::u16string_view languages) {
  // Only a mandatory, editable field with a blank value fails, and it gets the mandatory message.
  if (!mandatory || !Editable() || !RuduzedoWebValue::Blank(value.Str())) return cOk;
  return Message(cError, MessagesGet(languages).mandatory);
}

RuduzedoWebHttp::QueryNodePtr Input::Field(const RuduzedoTrees::TreePtr& query,
                                           std::u16string_view idPrefix) {
  return QueryField(query, idPrefix);
}

void Input::WriteTooltip(Param& p, std::u16string_view idPrefix, std::u16string_view tooltip) {
  WriteStandIn(p, idPrefix, title, tooltip);
}

void Input::WriteStandIn(Param& p, std::u16string_view idPrefix, DynStr& field,
                         std::u16string_view standIn) {
  if (!field.IsVoid()) {
    WriteBase(p, idPrefix);
    return;
  }
  field.Set(standIn);
  try {
    WriteBase(p, idPrefix);
  } catch (...) {
    field.Set(u"");
    throw;
  }
  field.Set(u"");
}

InputPtr InputNew() { return Made<Input>(); }

// ---- File ----

void File::SetDefault() {
  SetDefaultBase(u"file");
  type = u"file";
}

int File::Check(std::u16string_view languages) {
  ClearError();
  // A file field counts as filled when a file arrived, not by its value.
  if (!mandatory || !Editable() || file) return cOk;
  return Message(cError, MessagesGet(languages).mandatory);
}

void File::Clear() {
  ClearBase();
  filename.Clear();
  contentType.Clear();
  file = nullptr;
}

void File::QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                    std::u16string_view) {
  auto n = Field(query, idPrefix);
  if (!n || !n->list) return;
  // Takes the first file item in the field's list and ignores the rest. Items of other kinds are
  // skipped.
  for (auto item = n->list->head(); item; item = item->next()) {
    auto up = std::dynamic_pointer_cast<RuduzedoWebHttp::QnFile>(item);
    if (!up) continue;
    filename.SetCut(up->filename.Str());
    contentType = up->contentType;
    file = up->file;
    return;
  }
}

void File::WriteAttrsExt(Formatter& f) { WriteAttrP(f, u"accept", accept); }

FilePtr FileNew() { return Made<File>(); }

// ---- SubmitButton ----

void SubmitButton::SetDefault() {
  SetDefaultBase(u"submit");
  type = u"submit";
  // A submit button has no label; its text is its value.
  label = nullptr;
}

void SubmitButton::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  // Without a value, the button shows its id prefix as its text.
  WriteStandIn(p, idPrefix, value, idPrefix);
}

int SubmitButton::Check(std::u16string_view) {
  ClearError();
  return cOk;
}

// Only pressed is reset; the value stays.
void SubmitButton::Clear() { pressed = false; }

void SubmitButton::QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                            std::u16string_view) {
  // The button counts as pressed when its name appears in the query at all, whatever its value.
  if (Field(query, idPrefix)) pressed = true;
}

SubmitButtonPtr SubmitButtonNew() { return Made<SubmitButton>(); }

}  // namespace RuduzedoWebElements
