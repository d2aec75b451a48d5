/*
 * Provides the multi-line text field of a form. QuerySet takes the submitted text into `string`
 * and trims trailing blanks from it. Check validates that text in the caller's languages and puts
 * any message into the `error` label. Write renders the caption label, then the textarea element
 * holding the text, then the error label. The `absent` flag records whether the last query carried
 * the field at all, and Clear resets both the text and that flag.
 */
#include "base/web/RuduzedoWebElementsForms.h"

#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/web/RuduzedoWebElementsForms_Common.h"
#include "base/web/RuduzedoWebValueText.h"

// The text area: free text over several lines.

namespace RuduzedoWebElements {

using namespace forms;

// ---- TextArea ----

void TextArea::SetDefault() {
  // The flags are reset on every call, but a positive cols or rows and an existing label or error
  // label are kept, so values set before SetDefault survive it.
  mandatory = false;
  disabled = false;
  readonly = false;
  if (cols <= 0) cols = textAreaColsDefault;
  if (rows <= 0) rows = textAreaRowsDefault;
  if (!label) label = LabelWithClass(u"textarea");
  if (!error) error = ErrorLabel(u"textareae", u"textarea");
}

void TextArea::Write(Param& p, std::u16string_view idPrefix) {
  // idPrefix is both the submitted field name and, when `id` is void, the element id, so it is
  // required even before skipWrite is looked at.
  Pre(!idPrefix.empty(), 20);
  if (skipWrite) return;
  WriteGuard guard(*this);
  Formatter& f = p.f;
  std::u16string fieldId(id.IsVoid() ? idPrefix : id.Str());
  if (label) {
    label->for_.Set(fieldId);
    ClassFlagsSet(label->class_, mandatory, disabled, readonly);
    WriteSub(p, label, idPrefix, idLabelSuffix);
  }
  ClassFlagsSet(class_, mandatory, disabled, readonly);
  OpenTag(f, u"textarea", class_, fieldId, style, title);
  WriteAttr(f, u"name", idPrefix);
  WriteAttrI(f, u"cols", cols > 0 ? cols : textAreaColsDefault);
  WriteAttrI(f, u"rows", rows > 0 ? rows : textAreaRowsDefault);
  if (tabindex > 0) WriteAttrI(f, u"tabindex", tabindex);
  WriteAttrB(f, u"disabled", disabled);
  WriteAttrB(f, u"readonly", readonly);
  // The text follows the tag directly: an XML parser keeps a line break there as part
  // of the text, which would come back one line longer with every submission.
  f.WriteChar(u'>');
  // The text is escaped with crlfLn, unlike the crlfSpace used for messages, so its line breaks
  // reach the page.
  WriteEscaped(f, string.Str(), crlfLn);
  WriteLine(f, u"</textarea>");
  WriteSub(p, error, idPrefix, idErrorSuffix);
}

int TextArea::Check(std::u16string_view languages) {
  ClearError();
  // A field the user cannot edit cannot be wrong; any earlier message is already cleared, so it
  // passes.
  if (skipWrite || disabled || readonly) return cOk;
  const Messages& m = MessagesGet(languages);
  // Blank, not an empty test, so text made only of white space still counts as missing in a
  // mandatory field.
  if (mandatory && RuduzedoWebValue::Blank(string.Str())) {
    error->string.Set(Escaped(m.mandatory, crlfSpace));
    error->class_.Add(u"error");
    return cError;
  }
  // The Text rule with the field's maxlength returns an empty string when the text is accepted,
  // else the localized reason.
  const std::u16string why =
      RuduzedoWebValue::Text{maxlength, true}.Rejection(string.Str(), languages, m);
  if (why.empty()) return cOk;
  error->string.Set(Escaped(why, crlfSpace));
  error->class_.Add(u"error");
  return cError;
}

void TextArea::Clear() {
  string.Set(u"");
  absent = false;
}

void TextArea::ClearError() { ClearErrorLabel(error); }

void TextArea::QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                        std::u16string_view) {
  auto n = QueryField(query, idPrefix);
  // absent is true when the query has no such field or the field has no value; the stored text
  // then stays as it was.
  absent = !n || !n->val;
  if (absent) return;
  std::u16string_view s = *n->val;
  std::size_t end = s.size();
  while (end > 0 && (s[end - 1] == u' ' || s[end - 1] == u'\r' || s[end - 1] == u'\n')) --end;
  string.Set(s.substr(0, end));
}

TextAreaPtr TextAreaNew() { return Made<TextArea>(); }

}  // namespace RuduzedoWebElements
