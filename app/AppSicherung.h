#pragma once
// Daily backups of the data file. At start, before the data file is compacted, it is
// copied to "Sicherungen/Kalkulationen-JJJJ-MM-TT.txt" beside it, once a day, and the
// newest backups are kept. A backup is written under a temporary name and renamed when
// it is complete and on the device, so a half-written backup never carries a backup's
// name. Only files whose names are exactly a backup's name are ever deleted.
//
// A backup is read as the data file's start reads it (the last line of an id wins), up
// to a size limit, and a calculation is taken out of it with everything it refers to.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/AppTypes.h"
#include "base/core/RuduzedoDates.h"
#include "base/objects/RuduzedoObjects.h"

namespace AppSicherung {

// The folder of the backups, beside the data file.
inline constexpr std::u16string_view ordnerName = u"Sicherungen";
// A backup's name: prefix, the day as JJJJ-MM-TT, suffix.
inline constexpr std::u16string_view praefix = u"Kalkulationen-";
inline constexpr std::u16string_view endung = u".txt";
// Added to a backup's name while it is written.
inline constexpr std::u16string_view neuEndung = u".neu";

// How many backups are kept; a configured number outside the bounds keeps the default.
constexpr int behaltenStandard = 14;
constexpr int behaltenMin = 1;
constexpr int behaltenMax = 366;
int Behalten(int konfiguriert);

// "Kalkulationen-2026-12-13.txt". Pre: a valid day (20).
std::u16string Name(const RuduzedoDates::Date& tag);
// Whether `name` is exactly a backup's name of a valid day (letter case included); the
// day in `tag`.
bool IstName(std::u16string_view name, RuduzedoDates::Date& tag);
// The backups' folder beside the data file: "App/Kalkulationen.txt" -> "App/Sicherungen".
std::u16string Ordner(std::u16string_view datei);
// `name` in `ordner`.
std::u16string Pfad(std::u16string_view ordner, std::u16string_view name);

struct Sicherung {
  std::u16string name;
  RuduzedoDates::Date tag;
  int len = 0;  // bytes
  RuduzedoDates::Stamp geaendert;
};
// The backups in `ordner`, newest first; none when it does not exist.
std::vector<Sicherung> Liste(std::u16string_view ordner);

struct Ergebnis {
  enum class Stand {
    angelegt,   // today's backup was made
    vorhanden,  // today's backup existed and was left alone
    leer,       // no data, nothing to back up
    fehler,     // no backup: `fehler` says why
  };
  Stand stand = Stand::leer;
  std::u16string fehler;  // German, one or two sentences
};

// Today's backup of the data file `datei` (of `eingabe` instead when that exists: an
// interrupted start's input holds the data then), unless one exists; then only the
// newest `behalten` backups stay. Never traps on what the disk does.
// Pre: the host file service is installed (20).
Ergebnis Sichern(std::u16string_view datei, std::u16string_view eingabe,
                 const RuduzedoDates::Date& heute, int behalten);

// The objects of a backup, or why it cannot be read (then none).
struct Inhalt {
  RuduzedoObjects::ComplexArr objekte;
  std::u16string fehler;
};
// Reads the backup `name` of `ordner`; a file over `maxLen` bytes is not read.
// Pre: `name` is a backup's name (20).
Inhalt Lesen(std::u16string_view ordner, std::u16string_view name, int maxLen);
// The number of calculations in the backup `s` of `ordner`, -1 when it cannot be read
// (see `Lesen`). A backup is never changed once made, so the number is remembered while
// the file keeps its size and time.
int Anzahl(std::u16string_view ordner, const Sicherung& s, int maxLen);
// The calculations among the objects, by name.
std::vector<std::shared_ptr<AppTypes::Kalkulation>> Kalkulationen(
    const RuduzedoObjects::ComplexArr& objekte);
// A calculation with everything it refers to, as an export holds it: what it refers to,
// in field and id order (ids `finde` does not know are left out), then the calculation.
RuduzedoObjects::ComplexArr Buendel(
    const RuduzedoObjects::ComplexPtr& ka,
    const std::function<RuduzedoObjects::ComplexPtr(int32_t)>& finde);

}  // namespace AppSicherung
