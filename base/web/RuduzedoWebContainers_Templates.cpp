// Includes: templates copied to the page with their markers replaced by the session,
// the request number and the fields of a container.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/core/RuduzedoScanners.h"
#include "base/core/RuduzedoTexts.h"
#include "base/web/RuduzedoWebContainers.h"
#include "base/web/RuduzedoWebElementsForms.h"

namespace RuduzedoWebContainers {

namespace E = RuduzedoWebElements;

namespace {

// Keeps the formatter's control-character form for its lifetime and sets another.
class CcForm {
 public:
  CcForm(RuduzedoTexts::Formatter& f, int form) : f_(f), saved_(f.ccForm) { f_.ccForm = form; }
  ~CcForm() { f_.ccForm = saved_; }
  CcForm(const CcForm&) = delete;
  CcForm& operator=(const CcForm&) = delete;

 private:
  RuduzedoTexts::Formatter& f_;
  int saved_;
};

bool Blank(char16_t c) { return c == u' ' || c == u'\t'; }

// Copies one template to the page, replacing its markers.
class TemplateCopy {
 public:
  TemplateCopy(Param& p, RuduzedoScanners::Reader& rd, std::u16string_view idPrefix,
               const Fields& fields)
      : p_(p), rd_(rd), idPrefix_(idPrefix), fields_(fields) {}

  void Run() {
    // Control characters of the template (line breaks, tabs) are copied as they are.
    CcForm pass(p_.f, RuduzedoTexts::ccPass);
    std::u16string look;  // a look-ahead that began with "<"
    for (;;) {
      if (look.empty()) {
        if (!Next()) return;
        if (rd_.ch != u'<') {
          p_.f.WriteChar(rd_.ch);
          continue;
        }
        look.push_back(u'<');
      }
      while (look.size() < markerStart.size() && Next()) look.push_back(rd_.ch);
      if (look == markerStart) {
        look.clear();
        Marker();
        continue;
      }
      // Not a marker. A further "<" in the look-ahead may start one: keep it.
      const std::size_t again = look.find(u'<', 1);
      p_.f.WriteStr(look.substr(0, again));
      look = again == std::u16string::npos ? std::u16string() : look.substr(again);
      if (look.empty() && rd_.end) return;
    }
  }

 private:
  bool Next() {
    rd_.Read();
    return !rd_.end;
  }

  // Reads the marker's words after "<!--#" up to ">" and writes its replacement.
  void Marker() {
    std::vector<std::u16string> words;
    bool closed = false;
    while (!closed && Next()) {
      if (Blank(rd_.ch)) continue;
      std::u16string word;
      for (;;) {
        if (rd_.ch == u'>') {
          closed = true;
          while (!word.empty() && word.back() == u'-') word.pop_back();
          break;
        }
        if (Blank(rd_.ch)) break;
        if (word.size() < markerWordLen) word.push_back(rd_.ch);
        if (!Next()) break;
      }
      if (!word.empty() && words.size() < static_cast<std::size_t>(markerWordMax)) {
        words.push_back(std::move(word));
      }
    }
    if (!words.empty()) Replace(words);
  }

  void Replace(const std::vector<std::u16string>& w) {
    if (w[0] == u"session") {
      p_.f.WriteInt(std::max(p_.session, 0));
      return;
    }
    if (w[0] == u"sequence") {
      p_.f.WriteInt(p_.sequence);
      return;
    }
    if (w.size() < 2 || !fields_) return;
    FieldEntry* fe = Entry(w[1]);
    if (!fe) return;
    const std::u16string prefix = FieldPrefix(idPrefix_, fe->name);
    CcForm page(p_.f, savedForm_);
    if (w[0] == u"elem") {
      if (fe->written) return;  // a field appears once per page
      fe->elem->Write(p_, prefix);
      fe->written = true;
      return;
    }
    auto* in = dynamic_cast<E::Input*>(fe->elem.get());
    if (!in) return;
    if (w[0] == u"error") {
      E::WriteSub(p_, in->error, prefix, E::idErrorSuffix);
    } else if (w[0] == u"label" && in->label) {
      in->label->for_.Set(in->id.IsVoid() ? std::u16string_view(prefix) : in->id.Str());
      E::WriteSub(p_, in->label, prefix, E::idLabelSuffix);
    }
  }

  FieldEntry* Entry(std::u16string_view name) {
    for (FieldEntry& fe : *fields_) {
      if (fe.name == name) return fe.elem ? &fe : nullptr;
    }
    return nullptr;
  }

  Param& p_;
  RuduzedoScanners::Reader& rd_;
  std::u16string_view idPrefix_;
  const Fields& fields_;
  int savedForm_ = p_.f.ccForm;  // the page's own form, for elements placed by markers
};

}  // namespace

void Include::Write(Param& p, std::u16string_view idPrefix) { WriteComplex(p, idPrefix, nullptr); }

void Include::WriteComplex(Param& p, std::u16string_view idPrefix, const Fields& fields) {
  if (skipWrite) return;
  E::WriteGuard guard(*this);
  if (auto* inc = dynamic_cast<Include*>(prefix.get())) {
    inc->WriteComplex(p, E::IdPrefix(idPrefix, E::idPrefixSuffix), fields);
  } else {
    E::WriteSub(p, prefix, idPrefix, E::idPrefixSuffix);
  }
  rd = RdNew();
  if (rd) {
    TemplateCopy(p, *rd, idPrefix, fields).Run();
    p.f.WriteLn();
    rd = nullptr;
  }
  E::WriteSub(p, suffix, idPrefix, E::idSuffixSuffix);
}

RuduzedoScanners::ReaderPtr IncString::RdNew() {
  if (!string.val) return nullptr;
  auto r = std::make_shared<RuduzedoScanners::ReString>();
  r->Set(*string.val);
  return r;
}

IncStringPtr IncStringNew(std::u16string_view string) {
  auto i = std::make_shared<IncString>();
  i->string.Set(string);
  i->SetDefault();
  return i;
}

RuduzedoScanners::ReaderPtr IncText::RdNew() {
  if (!text) return nullptr;
  auto r = std::make_shared<RuduzedoScanners::ReText>();
  r->rd = text->RdNew();
  return r;
}

IncTextPtr IncTextNew(const RuduzedoTexts::TextPtr& text) {
  auto i = std::make_shared<IncText>();
  i->text = text;
  i->SetDefault();
  return i;
}

}  // namespace RuduzedoWebContainers
