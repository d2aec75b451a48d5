/*
 * Writes the frame around form fields as XHTML: labels, the opening and closing form tags, and
 * buttons. Each one writes through its Write method into the formatter of the Param. FormBegin
 * opens both a form and an inner div and FormEnd closes the two, so each FormBegin needs a
 * matching FormEnd. FormBegin checks and normalises its own attributes before writing, and Button
 * reads its submitted value back from the query.
 */
#include "base/web/RuduzedoWebElementsForms.h"

#include <algorithm>

#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/web/RuduzedoWebElementsForms_Common.h"

// The frame of a form: labels, the form's begin and end, buttons.

namespace RuduzedoWebElements {

using namespace forms;

namespace {

// The three flag words that ClassFlagsSet owns; any other class words are left alone.
constexpr std::u16string_view flagWords = u"mandatory disabled readonly";

}  // namespace

void ClassFlagsSet(Class& c, bool mandatory, bool disabled, bool readonly) {
  // Dropping all three first makes the call repeatable: a flag turned off since the last write
  // loses its class word.
  c.Remove(flagWords);
  if (mandatory) c.Add(u"mandatory");
  if (disabled) c.Add(u"disabled");
  if (readonly) c.Add(u"readonly");
}

// ---- Label ----

void Label::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  WriteGuard guard(*this);
  Formatter& f = p.f;
  WriteSub(p, prefix, idPrefix, idPrefixSuffix);
  // The label tag is written only when there is text or a child that will write itself. The prefix
  // and suffix are written either way.
  if (!string.IsVoid() || (child && !child->skipWrite)) {
    OpenTag(f, u"label", class_, id.Str(), style, title);
    WriteAttrC(f, u"accesskey", accesskey);
    WriteAttrP(f, u"for", for_);
    f.WriteChar(u'>');
    WriteContent(p, string.Str(), child, idPrefix);
    WriteLine(f, u"</label>");
  }
  WriteSub(p, suffix, idPrefix, idSuffixSuffix);
}

LabelPtr LabelNew() { return Made<Label>(); }

// ---- FormBegin, FormEnd ----

void FormBegin::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  // The lowered values are stored back into the fields, so later writes see the normalised form.
  // Example: "POST" becomes "post".
  enctype = Lowered(enctype.Str());
  method = Lowered(method.Str());
  // Only the two form encodings are accepted; any other value is logged and cleared.
  if (!enctype.Empty() && enctype != u"application/x-www-form-urlencoded" &&
      enctype != u"multipart/form-data") {
    RuduzedoLog::Error(Concat({u"RuduzedoWebElements.FormBegin.enctype ", enctype, u" is wrong."}));
    enctype.Clear();
  }
  if (!method.Empty() && method != u"get" && method != u"post") {
    RuduzedoLog::Error(Concat({u"RuduzedoWebElements.FormBegin.method ", method, u" is wrong."}));
    method.Clear();
  }
  // An empty method counts as get here. The conflict is only logged, and both values are kept as
  // they are.
  if ((method.Empty() || method == u"get") && enctype == u"multipart/form-data") {
    RuduzedoLog::Error(Concat(
        {u"RuduzedoWebElements.FormBegin.method ", method, u" conflicts with enctype ", enctype}));
  }
  // Without an action the form posts to the site root.
  if (action.IsVoid()) {
    RuduzedoLog::Error(u"RuduzedoWebElements.FormBegin.action missing");
    action.Set(u"/");
  }
  Formatter& f = p.f;
  f.WriteStr(u"<form");
  class_.Write(f);
  WriteAttrP(f, u"id", id);
  WriteAttrP(f, u"style", style);
  WriteAttrP(f, u"action", action);
  WriteAttr(f, u"enctype", enctype);
  WriteAttr(f, u"method", method);
  // The inner div takes the form's id, or idPrefix when the id is void, followed by "-div".
  // Example: idPrefix "login" with a void id gives "login-div".
  f.WriteStr(u"><div id=\"");
  WriteEscaped(f, id.IsVoid() ? idPrefix : id.Str(), crlfSpace);
  WriteLine(f, u"-div\">");
  // A positive session number is carried as a hidden field named session; zero or less writes
  // none.
  if (p.session > 0) {
    f.WriteTab();
    f.WriteStr(u"<input type=\"hidden\" name=\"session\" value=\"");
    f.WriteInt(p.session);
    WriteLine(f, u"\" />");
  }
}

FormBeginPtr FormBeginNew() { return Made<FormBegin>(); }

void FormEnd::Write(Param& p, std::u16string_view) {
  if (skipWrite) return;
  // Closes the div and the form that FormBegin opened, in that order.
  WriteLine(p.f, u"</div></form>");
}

FormEndPtr FormEndNew() { return Made<FormEnd>(); }

// ---- Button ----

void Button::SetDefault() {
  type = u"submit";
  // An existing suffix is kept; only a button without one gets a Br of class "button".
  if (suffix) return;
  auto br = BrNew();
  br->class_.Set(u"button");
  suffix = br;
}

void Button::Write(Param& p, std::u16string_view idPrefix) {
  Pre(!idPrefix.empty(), 20);
  if (skipWrite) return;
  WriteGuard guard(*this);
  Formatter& f = p.f;
  WriteSub(p, prefix, idPrefix, idPrefixSuffix);
  OpenTag(f, u"button", class_, id.Str(), style, title);
  // The button's name is its id prefix, which is also the field that QuerySet reads back.
  WriteAttr(f, u"name", idPrefix);
  WriteAttr(f, u"type", type);
  if (value.IsVoid()) {
    WriteAttrB(f, u"value", true);
  } else {
    WriteAttrP(f, u"value", value);
  }
  f.WriteChar(u'>');
  WriteContent(p, string.Str(), child, idPrefix);
  WriteLine(f, u"</button>");
  WriteSub(p, suffix, idPrefix, idSuffixSuffix);
}

void Button::Clear() { value.Set(u""); }

void Button::QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                      std::u16string_view) {
  auto n = QueryField(query, idPrefix);
  if (!n || !n->val) return;
  std::u16string s = *n->val;
  // Spaces at both ends of the submitted value are cut before it is stored; other whitespace
  // stays.
  RuduzedoStrings::KillCharHead(s, u' ');
  RuduzedoStrings::KillCharTail(s, u' ');
  value.Set(s);
}

ButtonPtr ButtonNew() { return Made<Button>(); }

}  // namespace RuduzedoWebElements
