// Calculations in and out of the program as object files: the upload, the packed
// examples, the download, and the copy, which is an export read straight back in.
#include <algorithm>

#include "app/AppServlet_Internal.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/web/RuduzedoWebElements3.h"
#include "host/VexohostFiles.h"
#include "std/RudorovObjects.h"

namespace AppServlet::detail {

namespace O = RuduzedoObjects;
namespace E3 = RuduzedoWebElements3;
using Ruduzedo::Pre;

namespace {

bool ExampleNameValid(std::u16string_view name) {
  if (name.empty() || name.size() > exampleNameMax) return false;
  return std::all_of(name.begin(), name.end(), [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u'-';
  });
}

E3::MenuListPtr ExampleMenu(std::u16string_view title) {
  auto menu = E3::MenuListNew();
  menu->class_.Set(u"menu");
  menu->Add(0, title, u"");
  menu->Add(1, u"Einzelpraxis 2 Behandlungsstühle", u"/app/beispiel/Einzelpraxis2");
  menu->Add(1, u"Einzelpraxis 3 Behandlungsstühle", u"/app/beispiel/Einzelpraxis3");
  return menu;
}

}  // namespace

bool Import(Rq& r, const RuduzedoFiles::FilePtr& file) {
  ImportProblem problem;
  O::ComplexArr arr = ImportRead(file, problem);
  if (auto hf = std::dynamic_pointer_cast<VexohostFiles::File>(file)) hf->Close();
  const std::shared_ptr<AppTypes::Kalkulation> selected = r.d.ka;
  r.d.ka = nullptr;
  if (arr.empty()) {
    Note(r, u"error", ImportNote(problem));
    return false;
  }
  O::ComplexArr added;
  if (!Kept(r, [&] { added = r.s.om->ArrCopyAdd(arr); })) {
    r.d.ka = selected;  // nothing was imported: the user goes on where they were
    return false;
  }
  if (added.empty()) return false;
  Flush(r.s.om);
  for (const O::ComplexPtr& o : added) {
    if (auto k = std::dynamic_pointer_cast<AppTypes::Kalkulation>(o)) r.d.ka = k;
  }
  return r.d.ka != nullptr;
}

void Upload(Rq& r) {
  auto c = KalkSelectNew();
  bool imported = false;
  if (r.m->query) {
    c->Clear();
    c->QuerySet(r.m->query, contentPrefix, r.languages);
    if (c->file->file) imported = Import(r, c->file->file);
  }
  if (imported) {
    Status(r, u"ok", msgImported);
    return Next(r, u"umsatz", u"");
  }
  if (!r.refused) Status(r, u"error", msgImportFailed);
  Next(r, u"kalkulation", u"");
}

O::ComplexArr Bundle(Rq& r, const O::ComplexPtr& ka) {
  const O::OmPtr& om = r.s.om;
  O::ComplexArr bundle;
  auto add = [&bundle, &om](int32_t id) {
    if (O::ComplexPtr o = id > 0 ? om->Get(id) : nullptr) bundle.push_back(o);
  };
  O::Fields fields = ka->Fields();
  for (const O::FieldEntry& fe : *fields) {
    if (auto* ref = dynamic_cast<O::Reference*>(fe.obj.get())) {
      add(ref->id);
    } else if (auto* multi = dynamic_cast<O::RefMulti*>(fe.obj.get())) {
      std::vector<int32_t> ids = multi->id;
      std::sort(ids.begin(), ids.end());
      for (int32_t id : ids) add(id);
    }
  }
  bundle.push_back(ka);
  return bundle;
}

void Export(Rq& r) {
  Pre(r.d.ka != nullptr, 20);
  auto mf = RuduzedoFiles::MemFileNew();
  RudorovObjects::ObjWriter ow;
  ow.ConnectTo(mf);
  for (const O::ComplexPtr& o : Bundle(r, r.d.ka)) ow.Write(o);

  auto rs = std::make_shared<RuduzedoWebHttp::Response>();
  rs->statusCode = RuduzedoWebHttp::sOk;
  rs->reasonPhrase = RuduzedoWebHttp::StatusMsg(RuduzedoWebHttp::sOk);
  rs->contentType.type = u"text";
  rs->contentType.subtype = u"plain";
  rs->contentDisposition.type = u"attachment";
  rs->contentDisposition.param[0].attribute = u"filename";
  std::u16string name = r.d.ka->name->StrGet();
  if (name.empty()) name = u"Kalkulation";
  rs->contentDisposition.param[0].value.SetCut(name + u".txt");
  rs->body.file = mf;
  rs->body.pos = 0;
  rs->body.len = mf->Len();
  rs->contentLength = mf->Len();
  r.m->Respond(rs);
}

void KalkCopy(Rq& r) {
  if (!r.d.ka) return Next(r, u"kalkulation", u"");
  const std::u16string name = r.d.ka->name->StrGet();
  O::ComplexArr added = r.s.om->ArrCopyAdd(Bundle(r, r.d.ka));
  std::shared_ptr<AppTypes::Kalkulation> copy;
  for (const O::ComplexPtr& o : added) {
    if (auto k = std::dynamic_pointer_cast<AppTypes::Kalkulation>(o)) copy = k;
  }
  if (!copy) {
    Status(r, u"error", msgCopyFailed);
    return Next(r, u"kalkulation", u"");
  }
  std::u16string copyName = std::u16string(copyPrefix) + name;
  std::size_t cut = std::min(copyName.size(), copy->name->capacity - 1);
  // Never half a character: a cut between the two halves of a surrogate pair drops both.
  if (cut < copyName.size() && cut > 0 && copyName[cut - 1] >= 0xD800 &&
      copyName[cut - 1] <= 0xDBFF) {
    --cut;
  }
  copyName.resize(cut);
  copy->name->StrSet(copyName);
  r.s.om->Update(copy);
  Flush(r.s.om);
  r.d.ka = copy;
  Status(r, u"ok", u"Kalkulation kopiert: „" + copyName + u"“ ist jetzt ausgewählt");
  r.m->ParamSet(3, u"");
  Next(r, u"kalkulation", u"edit");
}

void Beispiel(Rq& r) {
  const std::u16string name = Seg(r, 2);
  if (name.empty()) {
    Frame(r, u"Beispiele Auswahl", u"/beispiel", u"get");
    return Answer(r, ExampleMenu(u"Beispiele Auswahl"));
  }
  VexohostFiles::FilePtr file;
  if (ExampleNameValid(name) && VexohostFiles::factory) {
    file = VexohostFiles::factory->FileOpen(std::u16string(exampleDir) + name + u".txt", true);
  }
  if (!file) return r.m->RespondError(RuduzedoWebUtil::sNotFound, msgExampleMissing);
  if (!Import(r, file)) {
    if (!r.refused) Status(r, u"error", msgImportFailed);
    return Next(r, u"kalkulation", u"");
  }
  Status(r, u"ok", msgExampleLoaded);
  Next(r, u"umsatz", u"");
}
}  // namespace AppServlet::detail
