// Calculations in and out of the program as object files: the upload, the packed
// examples, the download, and the copy, which is an export read straight back in.
#include <algorithm>

#include "app/AppCsv.h"
#include "app/AppServlet_Internal.h"
#include "app/AppSicherung.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/web/RuduzedoWebContainers.h"
#include "base/web/RuduzedoWebElements3.h"
#include "host/VexohostFiles.h"
#include "std/RudorovObjects.h"

namespace AppServlet::detail {

namespace O = RuduzedoObjects;
namespace E3 = RuduzedoWebElements3;
namespace C = RuduzedoWebContainers;
using Ruduzedo::Pre;

namespace {

// Accepts only 1 to exampleNameMax letters, digits, '_' or '-', so a name taken from the path
// cannot hold '/' or '.' and the file Beispiel opens stays a plain name under exampleDir;
// "Einzelpraxis2" passes, "../x" fails at '.'.
bool ExampleNameValid(std::u16string_view name) {
  if (name.empty() || name.size() > exampleNameMax) return false;
  return std::all_of(name.begin(), name.end(), [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u'-';
  });
}

struct Example {
  std::u16string_view name, title;
};
// The menu lists only these, but Beispiel opens any valid name that has a file, and ExampleTitle
// then shows the bare name.
constexpr Example examples[] = {{u"Einzelpraxis2", u"Einzelpraxis 2 Behandlungsstühle"},
                                {u"Einzelpraxis3", u"Einzelpraxis 3 Behandlungsstühle"}};

// A title entry with an empty link comes first, then one entry per example linking to
// /app/beispiel/<name>.
E3::MenuListPtr ExampleMenu(std::u16string_view title) {
  auto menu = E3::MenuListNew();
  menu->class_.Set(u"menu");
  menu->Add(0, title, u"");
  for (const Example& e : examples) {
    menu->Add(1, e.title, u"/app/beispiel/" + std::u16string(e.name));
  }
  return menu;
}

std::u16string ExampleTitle(std::u16string_view name) {
  for (const Example& e : examples) {
    if (e.name == name) return std::u16string(e.title);
  }
  return std::u16string(name);
}

}  // namespace

// The form posts to `action`, so pressing the button sends the POST that KalkCopy and Beispiel
// take as the confirmation.
void Ask(Rq& r, std::u16string_view heading, std::u16string_view action, std::u16string_view text,
         std::u16string_view button) {
  auto p = E::GenericNew();
  p->tag = u"p";
  p->class_.Set(u"doku");
  E::SetEscaped(p->string, text, E::crlfSpace);
  auto ok = E::SubmitButtonNew();
  ok->value.Set(button);
  auto page = C::DynNew();
  page->Add(u"text", p);
  page->Add(u"ok", ok);
  Frame(r, heading, action, u"post");
  Answer(r, page);
}

std::u16string Quoted(std::u16string_view name) { return u"„" + std::u16string(name) + u"“"; }

// Keeps at most n UTF-16 units; if the last kept unit is a high surrogate and more follows, it
// goes too. For "ab" followed by a surrogate pair and n = 3, cut is 3, name[2] is high, so "ab" is
// returned.
std::u16string Cut(std::u16string_view name, std::size_t n) {
  std::size_t cut = std::min(name.size(), n);
  if (cut < name.size() && cut > 0 && name[cut - 1] >= 0xD800 && name[cut - 1] <= 0xDBFF) --cut;
  return std::u16string(name.substr(0, cut));
}

// Builds the plain ASCII filename: Umschrift's transliteration where it has one, else printable
// ASCII as is and anything else as '_'. The result is cut to downloadNameMax before the extension
// is added, so the extension is never cut off.
std::u16string AsciiName(std::u16string_view name, std::u16string_view ext) {
  std::u16string out;
  for (char16_t c : name) {
    if (std::u16string_view u = AppCsv::Umschrift(c); !u.empty()) {
      out += u;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      continue;  // the second half of a character beyond 16 bits, "_" already stands for it
    } else {
      out += c >= 0x20 && c < 0x7F ? c : u'_';
    }
  }
  // The cut comes before the trim, so spaces exposed by the cut are removed too; a name of only
  // spaces falls back to "Kalkulation".
  if (out.size() > downloadNameMax) out.resize(downloadNameMax);
  while (!out.empty() && out.back() == u' ') out.pop_back();
  if (out.empty()) out = u"Kalkulation";
  return out + std::u16string(ext);
}

// Sets both names of the download: `ascii` as the plain filename parameter, and in fileNameUtf8
// the full name without control characters (below 0x20 and DEL), cut to downloadNameMax without
// splitting a surrogate pair.
void Attachment(RuduzedoWebHttp::ContentDisposition& cd, std::u16string_view ascii,
                std::u16string_view name, std::u16string_view ext) {
  cd.Clear();
  cd.type = u"attachment";
  cd.param[0].attribute = u"filename";
  cd.param[0].value.SetCut(ascii);
  std::u16string full;
  for (char16_t c : name) {
    if (c >= 0x20 && c != 0x7F) full += c;
  }
  full = Cut(full, downloadNameMax);
  if (full.empty()) full = u"Kalkulation";
  cd.fileNameUtf8 = full + std::u16string(ext);
}

// True only when the read objects were added and one of them is a Kalkulation, which then becomes
// the selection (the last one added wins). On every false return except a failed Kept, no
// calculation stays selected.
bool Import(Rq& r, const RuduzedoFiles::FilePtr& file) {
  ImportProblem problem;
  O::ComplexArr arr = ImportRead(file, problem);
  // The host file is closed right after reading, before any return, so no path leaves it open.
  if (auto hf = std::dynamic_pointer_cast<VexohostFiles::File>(file)) hf->Close();
  // The old selection is held only to restore it when Kept fails; an unreadable file or an empty
  // add leaves nothing selected.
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
  // Flushing only after a successful add means nothing is written when the add was refused.
  Flush(r.s.om);
  for (const O::ComplexPtr& o : added) {
    if (auto k = std::dynamic_pointer_cast<AppTypes::Kalkulation>(o)) r.d.ka = k;
  }
  return r.d.ka != nullptr;
}

// The query fills a fresh selection form; without a query the search button and the file stay
// unset and the upload fails.
void Upload(Rq& r) {
  auto c = KalkSelectNew();
  if (r.m->query) {
    c->Clear();
    c->QuerySet(r.m->query, contentPrefix, r.languages);
  }
  // The list's search shares its one form with the upload; it stores nothing.
  if (c->suchen->pressed) return KalkListe(r, c->suche->value.Str(), u"");
  if (!MayStore(r)) return Next(r, u"kalkulation", u"");
  // Without a posted file Import is never called, and the failure status is given unless r.refused
  // shows the refusal was already reported.
  const bool imported = c->file->file && Import(r, c->file->file);
  if (imported) {
    Status(r, u"ok", msgImported);
    return Next(r, u"umsatz", u"");
  }
  if (!r.refused) Status(r, u"error", msgImportFailed);
  Next(r, u"kalkulation", u"");
}

O::ComplexArr Bundle(Rq& r, const O::ComplexPtr& ka) {
  const O::OmPtr& om = r.s.om;
  // The lookup refers to the session's object manager by reference and is valid only during this
  // call.
  return AppSicherung::Buendel(ka, [&om](int32_t id) { return om->Get(id); });
}

// Writes the objects in bundle order into a memory file; the returned file holds the whole bundle.
RuduzedoFiles::FilePtr BundleFile(const O::ComplexArr& bundle) {
  auto mf = RuduzedoFiles::MemFileNew();
  RudorovObjects::ObjWriter ow;
  ow.ConnectTo(mf);
  for (const O::ComplexPtr& o : bundle) ow.Write(o);
  return mf;
}

void Export(Rq& r) {
  // A calculation must be selected; Pre stops with code 20 otherwise.
  Pre(r.d.ka != nullptr, 20);
  SendBundle(r, Bundle(r, r.d.ka), r.d.ka->name.StrGet());
}

void SendBundle(Rq& r, const O::ComplexArr& bundle, std::u16string_view name) {
  RuduzedoFiles::FilePtr mf = BundleFile(bundle);

  auto rs = std::make_shared<RuduzedoWebHttp::Response>();
  rs->statusCode = RuduzedoWebHttp::sOk;
  rs->reasonPhrase = RuduzedoWebHttp::StatusMsg(RuduzedoWebHttp::sOk);
  rs->contentType.type = u"text";
  rs->contentType.subtype = u"plain";
  Attachment(rs->contentDisposition, AsciiName(name, u".txt"), name, u".txt");
  // The body spans the whole memory file from position 0, and contentLength repeats its length.
  rs->body.file = mf;
  rs->body.pos = 0;
  rs->body.len = mf->Len();
  rs->contentLength = mf->Len();
  Send(r, rs);
}

void KalkCopy(Rq& r) {
  if (!r.d.ka) return Next(r, u"kalkulation", u"");
  const std::u16string name = r.d.ka->name.StrGet();
  // Never half a character: a cut between the two halves of a surrogate pair drops both.
  const std::u16string copyName = Cut(std::u16string(copyPrefix) + name, r.d.ka->name.capacity - 1);
  const bool posted = r.m->rq && r.m->rq->method.Str() == u"POST";
  // A plain GET, or a user who may not store, only sees the confirmation; its button posts back
  // here.
  if (!posted || !MayStore(r)) {
    return Ask(r, copyHeading, u"/kalkulation/copy",
               u"Die Kalkulation " + Quoted(name) + u" wird mit allen Angaben als " +
                   Quoted(copyName) + u" gespeichert und ausgewählt.",
               copyButton);
  }
  std::shared_ptr<AppTypes::Kalkulation> copy;
  // Add, rename and update run inside one Kept call; when the copy holds no Kalkulation the lambda
  // returns early and `copy` stays null.
  const bool kept = Kept(r, [&] {
    O::ComplexArr added = r.s.om->ArrCopyAdd(Bundle(r, r.d.ka));
    for (const O::ComplexPtr& o : added) {
      if (auto k = std::dynamic_pointer_cast<AppTypes::Kalkulation>(o)) copy = k;
    }
    if (!copy) return;
    copy->name.StrSet(copyName);
    r.s.om->Update(copy);
  });
  if (!kept) return Next(r, u"kalkulation", u"");
  if (!copy) {
    Status(r, u"error", msgCopyFailed);
    return Next(r, u"kalkulation", u"");
  }
  Flush(r.s.om);
  r.d.ka = copy;
  Status(r, u"ok", u"Kalkulation kopiert: „" + copyName + u"“ ist jetzt ausgewählt");
  // Segment 3 is emptied before going on to the edit page of the copy.
  r.m->ParamSet(3, u"");
  Next(r, u"kalkulation", u"edit");
}

void Beispiel(Rq& r) {
  const std::u16string name = Seg(r, 2);
  // Without a name segment the page lists the examples instead of loading one.
  if (name.empty()) {
    Frame(r, u"Beispiele Auswahl", u"/beispiel", u"get");
    return Answer(r, ExampleMenu(u"Beispiele Auswahl"));
  }
  VexohostFiles::FilePtr file;
  // The name is checked before it is put into the path, and nothing is opened without a host file
  // factory.
  if (ExampleNameValid(name) && VexohostFiles::factory) {
    file = VexohostFiles::factory->FileOpen(std::u16string(exampleDir) + name + u".txt", true);
  }
  if (!file) return r.m->RespondError(RuduzedoWebUtil::sNotFound, msgExampleMissing);
  const bool posted = r.m->rq && r.m->rq->method.Str() == u"POST";
  if (!posted || !MayStore(r)) {
    // The file is closed before asking; the confirming POST opens it again, and Import closes it
    // then.
    file->Close();
    return Ask(r, exampleHeading, u"/beispiel/" + name,
               u"Das Beispiel " + Quoted(ExampleTitle(name)) +
                   u" wird als neue Kalkulation gespeichert und ausgewählt.",
               exampleButton);
  }
  if (!Import(r, file)) {
    if (!r.refused) Status(r, u"error", msgImportFailed);
    return Next(r, u"kalkulation", u"");
  }
  Status(r, u"ok", msgExampleLoaded);
  Next(r, u"umsatz", u"");
}
}  // namespace AppServlet::detail
