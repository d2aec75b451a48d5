// Reading a calculation file for import: the whole file is checked before anything of
// it is stored, so that a file either adds whole, independent calculations whose values
// the forms would have accepted, or nothing.
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "app/AppServlet.h"
#include "app/AppTypes.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/objects/RuduzedoObjects2.h"
#include "base/web/RuduzedoWebContainers.h"
#include "base/web/RuduzedoWebObjS.h"
#include "base/web/RuduzedoWebValueAmount.h"
#include "std/RudorovObjects.h"

namespace AppServlet {

namespace {

namespace O = RuduzedoObjects;
namespace C = RuduzedoWebContainers;
using Reader = RudorovObjects::ObjReader;
using RuduzedoStrings::IntToStr;

// The forms are read as the pages read them: German, below the content prefix.
inline constexpr std::u16string_view formLanguages = u"de";
inline constexpr std::u16string_view formPrefix = u"c";

// Characters of a value a note quotes; a longer value is quoted cut, with "…".
constexpr std::size_t quotedMax = 60;

std::u16string Quoted(std::u16string_view text) {
  if (text.size() <= quotedMax) return u"„" + E::Escaped(text, E::crlfSpace) + u"“";
  std::size_t cut = quotedMax;
  if (text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;  // not inside a pair
  return u"„" + E::Escaped(text.substr(0, cut), E::crlfSpace) + u"…“";
}

// The capacity note of a bounded text field of `type`, "" when there is none.
std::u16string Capacity(std::u16string_view type, std::u16string_view field) {
  auto obj = std::dynamic_pointer_cast<O::Complex>(type.empty() ? nullptr : O::New(type));
  if (!obj || field.empty()) return {};
  auto f = std::dynamic_pointer_cast<O::Simple>(obj->Field(field));
  const std::size_t bound = f ? RuduzedoWebObjS::StringBound(*f) : 0;
  if (bound == 0) return {};
  return u" (höchstens " + IntToStr(static_cast<int64_t>(bound - 1)) + u" Zeichen)";
}

// The caption of `field` in the form of the type `type`; "" when unknown or it has none.
std::u16string FieldCaption(std::u16string_view type, std::u16string_view field) {
  const std::vector<AppTypes::FieldDef>* defs = nullptr;
  if (type == AppTypes::umsatzQualident) defs = &AppTypes::UmsatzFields();
  if (type == AppTypes::kostenQualident) defs = &AppTypes::KostenFields();
  if (type == AppTypes::kalkulationQualident) defs = &AppTypes::KalkulationFields();
  if (type == RudorovObjects::TypeQualident(typeid(AppTypes::Personal))) {
    defs = &AppTypes::PersonalFields();
  }
  if (type == RudorovObjects::TypeQualident(typeid(AppTypes::Erweiterung))) {
    defs = &AppTypes::ErweiterungFields();
  }
  const AppTypes::FieldDef* d = defs ? AppTypes::FieldDefOf(*defs, field) : nullptr;
  return d ? std::u16string(d->caption.before) : std::u16string();
}

ImportProblem ReaderProblem(const Reader::Problem& p) {
  ImportProblem r{p.line, p.field, u"", p.type};
  switch (p.fault) {
    case Reader::Fault::escape:
      r.what = u"ungültiges Zeichen nach „\\“";
      break;
    case Reader::Fault::lineTooLong:
      r.what = u"Zeile zu lang";
      break;
    case Reader::Fault::textTooLong:
      r.what = u"Text zu lang" + Capacity(p.type, p.field);
      break;
    case Reader::Fault::value:
      r.what = u"ungültiger Wert " + Quoted(p.text);
      break;
    case Reader::Fault::none:
      r.what = u"Datei nicht lesbar";
      break;
  }
  return r;
}

struct Line {
  O::ComplexPtr obj;
  int line;
};

// ---- The forms' checks ----

// The edit form of one type, with the query a browser would send for an object.
struct Form {
  struct Input {
    std::u16string path;  // the object's field
    std::size_t at;       // its position in the type's field table
    E::ElementPtr elem;
    RuduzedoWebHttp::QueryNodePtr node;  // its value in `query`
    O::SimplePtr stored;                 // what the form would store
    std::u16string key;                  // its name in `query`
  };
  C::ContainerPtr con;
  RuduzedoTrees::TreePtr query = RuduzedoTrees::New();
  std::vector<Input> inputs;
};

C::ContainerPtr FormOf(std::u16string_view qualident) {
  if (qualident == AppTypes::umsatzQualident) return UmsatzNew();
  if (qualident == AppTypes::kostenQualident) return KostenNew(nullptr);
  if (qualident == AppTypes::kalkulationQualident) return KalkEditNew();
  if (qualident == u"AppTypes.Personal") return PersonalNew();
  if (qualident == u"AppTypes.Erweiterung") return ErweiterungNew();
  return nullptr;
}

// The text the form shows for the field: amounts and reals in the form's number format
// (a real's stored "35.080" would be read as grouped digits), every other value in its
// own text form (integers read the same in every format).
std::u16string FormText(const O::Simple& f) {
  if (auto* r = dynamic_cast<const O::Real*>(&f)) {
    std::u16string text = r->StrGet();
    RuduzedoStrings::ExchangeChar(text, u'.',
                                  RuduzedoWebValue::NumberSeparators(formLanguages).decimal);
    return text;
  }
  auto* c = dynamic_cast<const RuduzedoObjects2::Currency*>(&f);
  if (!c || c->null) return f.StrGet();
  return RuduzedoWebValue::Amount::Fixed(c->val, 2, formLanguages);
}

// Whether the number input `e` takes `text` as a number of its kind, bounds aside.
bool TypedNumber(const E::ElementPtr& e, std::u16string_view text) {
  const E::Messages& m = E::MessagesGet(formLanguages);
  const auto takes = [&](const auto& in) {
    return in.Converter().Rejection(text, formLanguages, m).empty();
  };
  if (auto* c = dynamic_cast<const E::Currency*>(e.get())) return takes(*c);
  if (auto* i = dynamic_cast<const E::Integer*>(e.get())) return takes(*i);
  if (auto* r = dynamic_cast<const E::Real*>(e.get())) return takes(*r);
  return false;
}

E::LabelPtr ErrorLabel(const E::ElementPtr& e) {
  if (auto in = std::dynamic_pointer_cast<E::Input>(e)) return in->error;
  if (auto sel = std::dynamic_pointer_cast<E::SelectBase>(e)) return sel->error;
  return nullptr;
}

class Forms {
 public:
  // Saves obj in its edit form, as a user would; false with `problem` when the form
  // refuses a value or would store another one.
  bool Pass(const Line& l, ImportProblem& problem) {
    Form* form = Get(*l.obj);
    if (!form) return true;  // not a type the forms edit (refused for other reasons)
    // Objects of one type share the layout of their field table, so the positions found
    // once hold; the name is checked all the same.
    O::Fields fields = l.obj->Fields();
    std::vector<std::u16string> texts(form->inputs.size());
    for (std::size_t i = 0; i < form->inputs.size(); ++i) {
      Form::Input& in = form->inputs[i];
      const bool same = fields && in.at < fields->size() && (*fields)[in.at].name == in.path;
      const O::ObjectPtr field = same ? (*fields)[in.at].obj : l.obj->Field(in.path);
      const auto* value = dynamic_cast<const O::Simple*>(field.get());
      texts[i] = value ? value->StrGet() : std::u16string();
      in.node->val = value ? FormText(*value) : std::u16string();
    }
    C::Container& con = *form->con;
    con.Clear();
    con.QuerySet(form->query, formPrefix, formLanguages);
    if (con.Check(formLanguages) == E::cError) {
      for (std::size_t i = 0; i < form->inputs.size(); ++i) {
        E::LabelPtr error = ErrorLabel(form->inputs[i].elem);
        if (!error || !error->class_.In(u"error")) continue;
        problem = {l.line, form->inputs[i].path,
                   u"Wert " + Quoted(texts[i]) + u": " + std::u16string(error->string.Str()),
                   l.obj->Qualident()};
        return false;
      }
      problem = {l.line, u"", u"vom Formular nicht angenommen"};
      return false;
    }
    // What the form would store, as its save does (Container::ObjGet), must be the value.
    for (std::size_t i = 0; i < form->inputs.size(); ++i) {
      Form::Input& in = form->inputs[i];
      in.stored->Clear();
      RuduzedoWebObjS::ElemToObj(in.elem, in.stored);
      if (in.stored->StrGet() == texts[i]) continue;
      problem = {l.line, in.path, u"Wert " + Quoted(texts[i]) + u" ist im Formular nicht wählbar",
                 l.obj->Qualident()};
      return false;
    }
    return true;
  }

  // A number its stored field does not read ("780.000 €") is read as the form's input
  // reads it typed, and `s` takes what the form would store; the checks of `Pass`
  // follow. False for other text and for fields no form's number input edits.
  bool Reread(std::u16string_view type, std::u16string_view field, std::u16string_view text,
              O::Simple& s) {
    auto obj = std::dynamic_pointer_cast<O::Complex>(type.empty() ? nullptr : O::New(type));
    Form* form = obj ? Get(*obj) : nullptr;
    if (!form) return false;
    for (Form::Input& in : form->inputs) {
      if (in.path != field) continue;
      auto* input = dynamic_cast<E::ElemForm*>(in.elem.get());
      if (!input || !TypedNumber(in.elem, text)) return false;
      in.node->val = std::u16string(text);
      input->Clear();
      input->QuerySet(form->query, in.key, formLanguages);
      in.stored->Clear();
      RuduzedoWebObjS::ElemToObj(in.elem, in.stored);
      const std::u16string stored = in.stored->StrGet();
      if (stored.empty()) return false;
      s.StrSet(stored);
      return s.StrGet() == stored;
    }
    return false;
  }

 private:
  Form* Get(O::Complex& obj) {
    const std::u16string q = obj.Qualident();
    auto it = forms_.find(q);
    if (it != forms_.end()) return it->second.con ? &it->second : nullptr;
    Form& form = forms_[q];
    form.con = FormOf(q);
    O::Fields fields = obj.Fields();
    if (!form.con || !fields) {
      form.con = nullptr;
      return nullptr;
    }
    for (std::size_t at = 0; at < fields->size(); ++at) {
      const O::FieldEntry& fe = (*fields)[at];
      auto field = std::dynamic_pointer_cast<O::Simple>(fe.obj);
      const std::u16string path = fe.name.Str();
      const std::u16string name = RuduzedoWebObjS::ElemName(path);
      E::ElementPtr elem = form.con->Field(name);
      if (!elem || !field) continue;  // references: not edited in a form
      const std::u16string key = C::FieldPrefix(formPrefix, name);
      auto v = std::make_shared<RuduzedoWebHttp::QnVal>();
      v->val = std::u16string();
      RuduzedoWebHttp::QueryInsert(form.query, key, v);
      form.inputs.push_back({path, at, elem, RuduzedoWebHttp::QueryNodeGet(form.query, key),
                             Ruduzedo::Guard<O::Simple>(field->New()), key});
    }
    return &form;
  }

  std::unordered_map<std::u16string, Form> forms_;
};

// ---- Whole calculations ----

// Each object of the file belongs to exactly one calculation, by exactly one reference
// of the type the reference expects.
class Owners {
 public:
  explicit Owners(const std::vector<Line>& lines) : lines_(lines), owner_(lines.size(), 0) {
    for (std::size_t i = 0; i < lines.size(); ++i) at_.emplace(lines[i].obj->id, i);
  }

  bool Claim(const Line& k, int32_t id, std::u16string_view field, std::u16string_view type,
             ImportProblem& problem) {
    if (id == 0) return true;
    auto it = at_.find(id);
    const std::u16string idText = u"Id " + IntToStr(id);
    if (it == at_.end()) {
      problem = {k.line, std::u16string(field), idText + u" steht nicht in der Datei"};
      return false;
    }
    const Line& target = lines_[it->second];
    if (target.obj->Qualident() != type) {
      problem = {k.line, std::u16string(field),
                 idText + u" (Zeile " + IntToStr(target.line) + u") ist kein " +
                     E::Escaped(type, E::crlfSpace)};
      return false;
    }
    int& owner = owner_[it->second];
    if (owner != 0) {
      problem = {k.line, std::u16string(field),
                 idText + u" gehört schon zur Kalkulation in Zeile " + IntToStr(owner)};
      return false;
    }
    owner = k.line;
    return true;
  }

  // The first object no calculation claimed, or none.
  const Line* Unclaimed() const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (owner_[i] == 0 && !IsKalkulation(lines_[i])) return &lines_[i];
    }
    return nullptr;
  }

  static bool IsKalkulation(const Line& l) {
    return std::dynamic_pointer_cast<AppTypes::Kalkulation>(l.obj) != nullptr;
  }

 private:
  const std::vector<Line>& lines_;
  std::unordered_map<int32_t, std::size_t> at_;  // id -> index in lines_
  std::vector<int> owner_;                       // line of the owning calculation, 0: none
};

bool ClaimAll(Owners& owners, const Line& l, ImportProblem& problem) {
  auto k = std::dynamic_pointer_cast<AppTypes::Kalkulation>(l.obj);
  if (!owners.Claim(l, k->umsatz.id, u"umsatz", AppTypes::umsatzQualident, problem)) return false;
  if (!owners.Claim(l, k->kosten.id, u"kosten", AppTypes::kostenQualident, problem)) return false;
  for (int32_t id : k->personal.id) {
    if (!owners.Claim(l, id, u"personal", u"AppTypes.Personal", problem)) return false;
  }
  for (int32_t id : k->erweiterung.id) {
    if (!owners.Claim(l, id, u"erweiterung", u"AppTypes.Erweiterung", problem)) return false;
  }
  return true;
}

O::ComplexArr Refuse(ImportProblem& problem, ImportProblem why) {
  problem = std::move(why);
  return {};
}

}  // namespace

std::u16string ImportNote(const ImportProblem& p) {
  std::u16string note;
  if (p.line > 0) note = u"Zeile " + IntToStr(p.line);
  if (!p.field.empty()) {
    note += (note.empty() ? u"Feld " : u", Feld ") + Quoted(p.field);
    // The file's name for the field, then the form's, which the user knows.
    const std::u16string caption = FieldCaption(p.type, p.field);
    if (!caption.empty()) note += u" (" + E::Escaped(caption, E::crlfSpace) + u")";
  }
  return note.empty() ? p.what : note + u": " + p.what;
}

O::ComplexArr ImportRead(const RuduzedoFiles::FilePtr& file, ImportProblem& problem) {
  problem = {};
  if (!file) return Refuse(problem, {0, u"", u"keine Datei"});
  Forms forms;
  Reader rd;
  rd.strictValues = true;
  rd.reread = [&forms](std::u16string_view type, std::u16string_view field,
                       std::u16string_view text,
                       O::Simple& s) { return forms.Reread(type, field, text, s); };
  rd.ConnectTo(file);
  std::vector<Line> lines;
  std::unordered_map<int32_t, int> lineOf;  // id -> line
  while (O::ComplexPtr o = rd.Read()) {
    const int n = rd.Line();
    if (o->id <= 0) {
      return Refuse(problem, {n, u"", u"keine gültige Id (eine Zahl größer 0)"});
    }
    if (lines.size() == static_cast<std::size_t>(importObjectsMax)) {
      return Refuse(
          problem,
          {n, u"", u"mehr als " + IntToStr(importObjectsMax) + u" Objekte in einer Datei"});
    }
    auto [it, added] = lineOf.emplace(o->id, n);
    if (!added) {
      return Refuse(
          problem,
          {n, u"", u"Id " + IntToStr(o->id) + u" steht schon in Zeile " + IntToStr(it->second)});
    }
    lines.push_back({o, n});
  }
  if (rd.failed) return Refuse(problem, ReaderProblem(rd.problem));

  Owners owners(lines);
  bool anyKalkulation = false;
  for (const Line& l : lines) {
    if (!Owners::IsKalkulation(l)) continue;
    anyKalkulation = true;
    if (!ClaimAll(owners, l, problem)) return {};
  }
  if (!anyKalkulation) return Refuse(problem, {0, u"", u"Die Datei enthält keine Kalkulation"});
  if (const Line* l = owners.Unclaimed()) {
    return Refuse(
        problem,
        {l->line, u"", u"Id " + IntToStr(l->obj->id) + u" gehört zu keiner Kalkulation der Datei"});
  }

  for (const Line& l : lines) {
    if (!forms.Pass(l, problem)) return {};
  }
  O::ComplexArr objs;
  objs.reserve(lines.size());
  for (const Line& l : lines) objs.push_back(l.obj);
  return objs;
}

}  // namespace AppServlet
