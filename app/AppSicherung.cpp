/*
 * Makes, lists, reads and prunes the daily backups through the host file service. Sichern copies
 * the data file, or a leftover start input, block by block to a temporary name. It checks the sync
 * and the length, renames the copy to the day's name, and then Aufraeumen trims the list, which
 * Liste sorts newest first. Lesen parses a backup with a non-strict object reader after a size
 * check. Anzahl remembers counts in a process-wide map keyed by path and checked against size,
 * limit and time. Buendel puts a calculation after the objects it refers to. Only names IstName
 * accepts are listed, so pruning never touches other files.
 */
#include "app/AppSicherung.h"

#include <algorithm>
#include <unordered_map>

#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "host/VexohostFiles.h"
#include "std/RudorovObjects.h"

namespace AppSicherung {

namespace O = RuduzedoObjects;
using RuduzedoStrings::IntToStr;

namespace {

// Bytes copied at a time.
constexpr int blockLen = 64 * 1024;

// "JJJJ-MM-TT" after the prefix.
constexpr std::size_t datumLen = 10;

VexohostFiles::Factory& Files() {
  // Traps with code 20 when no file service is installed.
  Ruduzedo::Pre(VexohostFiles::factory != nullptr, 20);
  return *VexohostFiles::factory;
}

std::u16string Quoted(std::u16string_view s) { return u"„" + std::u16string(s) + u"“"; }

std::u16string Voll(std::u16string_view name) { return Quoted(Files().FullName(name)); }

// Appends the last two digits of n. The year 2026 gives "20" from 2026 / 100, then "26".
void Zweistellig(std::u16string& s, int32_t n) {
  s += static_cast<char16_t>(u'0' + n / 10 % 10);
  s += static_cast<char16_t>(u'0' + n % 10);
}

// The digits of `s` as a number; -1 when `s` is not all digits.
int32_t Zahl(std::u16string_view s) {
  int32_t n = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') return -1;
    n = n * 10 + (c - u'0');
  }
  return n;
}

std::u16string Schreibfehler(VexohostFiles::File::Failure f) {
  using F = VexohostFiles::File::Failure;
  switch (f) {
    case F::noSpace:
      return u"Der Datenträger ist voll.";
    case F::noPermission:
      return u"Praxoria darf dort nicht schreiben.";
    case F::io:
    case F::none:
      break;
  }
  return u"Der Datenträger meldet einen Fehler.";
}

// Copies `von` into `nach`; false when not every byte arrived on the device.
bool Kopieren(const VexohostFiles::FilePtr& von, const VexohostFiles::FilePtr& nach, int len) {
  auto rd = von->RdNew();
  auto wr = nach->WrNew();
  std::vector<RuduzedoFiles::Byte> block(static_cast<std::size_t>(blockLen));
  for (int rest = len; rest > 0;) {
    const int n = std::min(rest, blockLen);
    rd->ReadBlock(block, 0, n);
    if (rd->eof) return false;  // the file became shorter while it was read
    wr->WriteBlock(block, 0, n);
    rest -= n;
  }
  return nach->Sync() && nach->Len() == len;
}

// Deletes every backup beyond the newest `behalten`.
void Aufraeumen(std::u16string_view ordner, int behalten) {
  // Relies on Liste being newest first, so the indexes from behalten on are the oldest. Liste
  // holds only exact backup names, so nothing else is deleted.
  const std::vector<Sicherung> alle = Liste(ordner);
  for (std::size_t i = static_cast<std::size_t>(behalten); i < alle.size(); ++i) {
    Files().Delete(Pfad(ordner, alle[i].name));
  }
}

}  // namespace

int Behalten(int konfiguriert) {
  // Out-of-range values fall back to the default: 0 or 400 keeps 14, and 30 keeps 30.
  return konfiguriert >= behaltenMin && konfiguriert <= behaltenMax ? konfiguriert
                                                                    : behaltenStandard;
}

std::u16string Name(const RuduzedoDates::Date& tag) {
  Ruduzedo::Pre(tag.Valid() && tag.year <= 9999, 20);
  std::u16string s(praefix);
  Zweistellig(s, tag.year / 100);
  Zweistellig(s, tag.year);
  s += u'-';
  Zweistellig(s, tag.month);
  s += u'-';
  Zweistellig(s, tag.day);
  return s + std::u16string(endung);
}

bool IstName(std::u16string_view name, RuduzedoDates::Date& tag) {
  // The day is cleared first, so on any false it stays cleared.
  tag.Clear();
  if (name.size() != praefix.size() + datumLen + endung.size()) return false;
  if (!name.starts_with(praefix) || !name.ends_with(endung)) return false;
  const std::u16string_view d = name.substr(praefix.size(), datumLen);
  if (d[4] != u'-' || d[7] != u'-') return false;
  const int32_t j = Zahl(d.substr(0, 4)), m = Zahl(d.substr(5, 2)), t = Zahl(d.substr(8, 2));
  // -1 from Zahl marks non-digits. A zero month or day, and days the month lacks, are left to
  // Date's validity check.
  if (j < 1 || m < 0 || t < 0) return false;
  RuduzedoDates::Date day;
  day.Set(j, m, t);
  if (!day.Valid()) return false;
  tag = day;
  return true;
}

std::u16string Ordner(std::u16string_view datei) {
  const std::size_t sep = datei.find_last_of(u"/\\");
  // Without a separator the folder is relative: "K.txt" gives "Sicherungen", while "C:\\x\\K.txt"
  // gives "C:\\x\\Sicherungen".
  if (sep == std::u16string_view::npos) return std::u16string(ordnerName);
  return std::u16string(datei.substr(0, sep + 1)) + std::u16string(ordnerName);
}

std::u16string Pfad(std::u16string_view ordner, std::u16string_view name) {
  if (ordner.empty()) return std::u16string(name);
  return std::u16string(ordner) + u"/" + std::u16string(name);
}

std::vector<Sicherung> Liste(std::u16string_view ordner) {
  std::vector<Sicherung> alle;
  for (VexohostFiles::FileInfoPtr f = Files().FileList(ordner); f; f = f->next) {
    Sicherung s;
    s.name = f->name.Str();
    // Files whose names are not exactly a backup's name are skipped.
    if (!IstName(s.name, s.tag)) continue;
    s.len = f->len;
    s.geaendert = f->modified;
    alle.push_back(std::move(s));
  }
  std::sort(alle.begin(), alle.end(),
            [](const Sicherung& a, const Sicherung& b) { return a.tag.Compare(b.tag) > 0; });
  return alle;
}

Ergebnis Sichern(std::u16string_view datei, std::u16string_view eingabe,
                 const RuduzedoDates::Date& heute, int behalten) {
  VexohostFiles::Factory& fs = Files();
  const std::u16string ordner = Ordner(datei);
  const std::u16string name = Name(heute);
  const std::u16string ziel = Pfad(ordner, name);
  Ergebnis e;
  const auto fehler = [&e](std::u16string text) {
    e.stand = Ergebnis::Stand::fehler;
    e.fehler = std::move(text);
    return e;
  };
  // When today's backup already exists, it is kept as it is, but pruning still runs, so a lowered
  // number to keep takes effect.
  if (fs.FileExists(ziel)) {
    e.stand = Ergebnis::Stand::vorhanden;
    Aufraeumen(ordner, behalten);
    return e;
  }
  const std::u16string quelle(!eingabe.empty() && fs.FileExists(eingabe) ? eingabe : datei);
  // No source file, or an empty one below, leaves the state at leer.
  if (!fs.FileExists(quelle)) return e;
  VexohostFiles::FilePtr von = fs.FileOpen(quelle, true);
  if (!von) return fehler(u"Die Datei " + Voll(quelle) + u" lässt sich nicht lesen.");
  const int len = von->Len();
  if (len == 0) {
    von->Close();
    return e;
  }
  // Per its error text, an existing entry under the folder's path counts as a file that blocks the
  // folder.
  if (fs.FileExists(ordner)) {
    von->Close();
    return fehler(Voll(ordner) + u" ist eine Datei, kein Ordner.");
  }
  const std::u16string neu = name + std::u16string(neuEndung);
  VexohostFiles::FilePtr nach = fs.FileNew(Pfad(ordner, neu));
  if (!nach) {
    von->Close();
    return fehler(u"Im Ordner " + Voll(ordner) + u" lässt sich keine Datei anlegen.");
  }
  const bool ganz = Kopieren(von, nach, len);
  // The failure reason is taken before closing, then both files are closed before any cleanup.
  const VexohostFiles::File::Failure warum = nach->LastFailure();
  nach->Close();
  von->Close();
  if (!ganz) {
    fs.Delete(Pfad(ordner, neu));
    return fehler(Voll(ziel) + u" ließ sich nicht vollständig schreiben. " + Schreibfehler(warum));
  }
  // The rename's own result is not used; whether the day's name exists afterwards decides success.
  fs.Rename(ordner, neu, name);
  if (!fs.FileExists(ziel)) {
    fs.Delete(Pfad(ordner, neu));
    return fehler(Voll(Pfad(ordner, neu)) + u" ließ sich nicht in " + Quoted(name) +
                  u" umbenennen.");
  }
  e.stand = Ergebnis::Stand::angelegt;
  Aufraeumen(ordner, behalten);
  return e;
}

Inhalt Lesen(std::u16string_view ordner, std::u16string_view name, int maxLen) {
  RuduzedoDates::Date tag;
  Ruduzedo::Pre(IstName(name, tag), 20);
  Inhalt i;
  VexohostFiles::FilePtr f = Files().FileOpen(Pfad(ordner, name), true);
  if (!f) {
    i.fehler = u"Die Sicherung lässt sich nicht öffnen.";
    return i;
  }
  // The size is checked before any parsing, so an oversized backup is never read.
  if (f->Len() > maxLen) {
    f->Close();
    i.fehler = u"Die Sicherung ist größer als " + IntToStr(maxLen) +
               u" Bytes, so viel wie die Datendatei höchstens hat.";
    return i;
  }
  RudorovObjects::ObjReader rd;
  rd.strict = false;  // a damaged line must not cost the others, as at start
  rd.ConnectTo(f);
  i.objekte = rd.ReadAll();
  f->Close();
  return i;
}

int Anzahl(std::u16string_view ordner, const Sicherung& s, int maxLen) {
  struct Gezaehlt {
    int len, maxLen;
    RuduzedoDates::Stamp geaendert;
    int anzahl;
  };
  // Far more than are ever kept; beyond it the numbers are counted afresh.
  constexpr std::size_t gemerktMax = 2 * behaltenMax;
  // Keyed by full path. An entry counts only while size, limit and change time all match.
  static std::unordered_map<std::u16string, Gezaehlt> gemerkt;
  const std::u16string pfad = Pfad(ordner, s.name);
  auto it = gemerkt.find(pfad);
  if (it != gemerkt.end() && it->second.len == s.len && it->second.maxLen == maxLen &&
      it->second.geaendert == s.geaendert) {
    return it->second.anzahl;
  }
  const Inhalt i = Lesen(ordner, s.name, maxLen);
  const int anzahl = i.fehler.empty() ? static_cast<int>(Kalkulationen(i.objekte).size()) : -1;
  // When full, the whole map is emptied rather than single entries.
  if (gemerkt.size() >= gemerktMax) gemerkt.clear();
  gemerkt[pfad] = {s.len, maxLen, s.geaendert, anzahl};
  return anzahl;
}

std::vector<std::shared_ptr<AppTypes::Kalkulation>> Kalkulationen(const O::ComplexArr& objekte) {
  std::vector<std::shared_ptr<AppTypes::Kalkulation>> ks;
  for (const O::ComplexPtr& o : objekte) {
    if (auto k = std::dynamic_pointer_cast<AppTypes::Kalkulation>(o)) ks.push_back(k);
  }
  // Sorted by name, with equal names ordered by id, so the order is stable.
  std::sort(ks.begin(), ks.end(), [](const auto& a, const auto& b) {
    const std::u16string na = a->name.StrGet(), nb = b->name.StrGet();
    return na != nb ? na < nb : a->id < b->id;
  });
  return ks;
}

O::ComplexArr Buendel(const O::ComplexPtr& ka, const std::function<O::ComplexPtr(int32_t)>& finde) {
  O::ComplexArr bundle;
  const auto add = [&](int32_t id) {
    // Ids of 0 or below and ids unknown to finde are skipped.
    if (O::ComplexPtr o = id > 0 ? finde(id) : nullptr) bundle.push_back(o);
  };
  O::Fields fields = ka->Fields();
  for (const O::FieldEntry& fe : *fields) {
    if (auto* ref = dynamic_cast<O::Reference*>(fe.obj.get())) {
      add(ref->id);
    } else if (auto* multi = dynamic_cast<O::RefMulti*>(fe.obj.get())) {
      // Sorts a copy, so the calculation's own list keeps its order.
      std::vector<int32_t> ids = multi->id;
      std::sort(ids.begin(), ids.end());
      for (int32_t id : ids) add(id);
    }
  }
  // The calculation comes last, after everything it refers to.
  bundle.push_back(ka);
  return bundle;
}

}  // namespace AppSicherung
