/*
 * Reads the reference figures from text bytes into a Satz and keeps the last result in `aktuell`.
 * Lesen splits the bytes into lines, trims them and skips comment lines, then hands each key and
 * value to a Leser. The Leser refuses repeated, unknown or malformed entries; its Vollstaendig
 * then checks for missing entries and the sum of the shares. Laden first tries the copy from the
 * file factory and falls back to the program's archive, reporting the first failure on the
 * terminal. Aktuell returns whatever the last Laden left.
 */
#include "app/AppReferenz.h"

#include <algorithm>
#include <cstdlib>
#include <span>

#include "base/core/RuduzedoStrings.h"
#include "binding/VexokivArchive.h"
#include "host/VexohostFiles.h"
#include "host/VexohostUtil.h"

namespace AppReferenz {

namespace {

using RuduzedoStrings::IntToStr;

// Quoted values in reasons are cut to this many characters.
constexpr std::size_t zitatZeichen = 40;
// 100 % in tenths of a percent, the unit of every share and of the sum check.
constexpr int prozentZehntel = 1000;

// Set by Laden and returned by Aktuell; empty until a set was read.
std::optional<Satz> aktuell;

// Wraps a value in German quotes, keeping at most 40 characters: a 45-character value gives its
// first 40 characters followed by "…".
std::u16string Zitat(std::u16string_view s) {
  std::u16string q = u"\u201E";
  q += s.substr(0, std::min(s.size(), zitatZeichen));
  if (s.size() > zitatZeichen) q += u"…";
  return q + u"\u201C";
}

// Only space and tab count as blank; other whitespace stays part of the text.
bool Leer(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Getrimmt(std::u16string_view s) {
  while (!s.empty() && Leer(s.front())) s.remove_prefix(1);
  while (!s.empty() && Leer(s.back())) s.remove_suffix(1);
  return s;
}

// Keys are matched without regard to case, the German capitals included.
std::u16string Gefaltet(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) {
    // Adding 0x20 maps A–Z to a–z and Ä, Ö, Ü to ä, ö, ü, since each lower-case letter sits 0x20
    // above its capital. Other characters, ß included, stay as they are.
    if ((c >= u'A' && c <= u'Z') || c == u'Ä' || c == u'Ö' || c == u'Ü') c += 0x20;
  }
  return out;
}

// Tenths shown with a decimal comma, keeping the sign: 994 gives "99,4", -15 gives "-1,5".
std::u16string Zehntel(int tenths) {
  const int betrag = tenths < 0 ? -tenths : tenths;
  return (tenths < 0 ? u"-" : u"") + IntToStr(betrag / 10) + u"," + IntToStr(betrag % 10);
}

// Lists the keys as "Quelle, Jahr, Personal, …, Zinsen und Übrige", joining the last group with
// "und".
std::u16string ErlaubteSchluessel() {
  std::u16string s = std::u16string(schluesselQuelle) + u", " + std::u16string(schluesselJahr);
  for (std::size_t i = 0; i < gruppen.size(); ++i) {
    s += i + 1 < gruppen.size() ? u", " : u" und ";
    s += gruppen[i];
  }
  return s;
}

// A share: digits, at most one decimal after "," or ".", an optional "%". Tenths of a
// percent, or "" with the reason.
std::u16string Anteil(std::u16string_view text, int& tenths) {
  std::u16string_view t = text;
  if (!t.empty() && t.back() == u'%') t = Getrimmt(t.substr(0, t.size() - 1));
  const bool minus = !t.empty() && t.front() == u'-';
  if (minus) t.remove_prefix(1);
  std::size_t i = 0;
  int64_t ganz = 0;
  for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
    // Beyond the range the value only needs to stay beyond it.
    ganz = std::min<int64_t>(ganz * 10 + (t[i] - u'0'), prozentZehntel + 1);
  }
  const bool ziffern = i > 0;
  int nachkomma = 0, stellen = 0;
  if (ziffern && i < t.size() && (t[i] == u',' || t[i] == u'.')) {
    ++i;
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i, ++stellen) nachkomma = t[i] - u'0';
    // Resetting i makes the "i != t.size()" test below fail, because t holds at least one digit
    // here.
    if (stellen == 0) i = 0;  // "38," is no number
  }
  if (!ziffern || i != t.size()) {
    return Zitat(text) + u" ist kein Anteil in Prozent (zum Beispiel 38,6).";
  }
  // With two or more decimals, nachkomma holds only the last digit, so such values are refused
  // before wert is built.
  if (stellen > 1) return Zitat(text) + u" hat mehr als eine Nachkommastelle.";
  const int64_t wert = ganz * 10 + nachkomma;
  if (minus && wert != 0) return Zitat(text) + u" liegt nicht zwischen 0 und 100.";
  if (wert > prozentZehntel) return Zitat(text) + u" liegt nicht zwischen 0 und 100.";
  tenths = static_cast<int>(wert);
  return {};
}

// The year of `text`, or "" with the reason.
std::u16string Jahr(std::u16string_view text, int& jahr) {
  // Four digits at most keep Int in range; the test also refuses signs and blanks.
  const bool ziffern =
      !text.empty() && text.size() <= 4 &&
      std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
  const int wert = ziffern ? static_cast<int>(RuduzedoStrings::Int(text)) : 0;
  if (!ziffern || wert < minJahr || wert > maxJahr) {
    return Zitat(text) + u" ist keine Jahreszahl zwischen " + IntToStr(minJahr) + u" und " +
           IntToStr(maxJahr) + u".";
  }
  jahr = wert;
  return {};
}

// What one line of the file says; the reason when it is refused.
class Leser {
 public:
  // Each key is folded and compared, so "personal" and "PERSONAL" both name the group Personal.
  // Doppelt records the line before the value is checked; this does not matter, because Lesen
  // stops at the first reason.
  std::u16string Zeile(int nr, std::u16string_view key, std::u16string_view wert) {
    const std::u16string k = Gefaltet(key);
    if (k == Gefaltet(schluesselQuelle)) {
      if (auto doppelt = Doppelt(quelleZeile_, nr)) return *doppelt;
      // The limit counts UTF-16 units of the trimmed value, not bytes.
      if (wert.size() > static_cast<std::size_t>(maxQuelleZeichen)) {
        return u"Die Quelle ist länger als " + IntToStr(maxQuelleZeichen) + u" Zeichen.";
      }
      satz.quelle = wert;
      return {};
    }
    if (k == Gefaltet(schluesselJahr)) {
      if (auto doppelt = Doppelt(jahrZeile_, nr)) return *doppelt;
      return Jahr(wert, satz.jahr);
    }
    for (std::size_t g = 0; g < gruppen.size(); ++g) {
      if (k != Gefaltet(gruppen[g])) continue;
      if (auto doppelt = Doppelt(gruppeZeile_[g], nr)) return *doppelt;
      return Anteil(wert, satz.anteile[g]);
    }
    return Zitat(key) + u" ist unbekannt; erlaubt sind " + ErlaubteSchluessel() + u".";
  }

  // Why the lines read make no set; "" when they do.
  std::u16string Vollstaendig() const {
    // The checks run in a fixed order: source, year, then each group in table order, then the sum.
    // A sum of 994 misses 1000 by 6, more than summeToleranz 5, and is refused with the range
    // "99,5 bis 100,5".
    if (quelleZeile_ == 0) return u"Die Angabe \u201EQuelle\u201C fehlt.";
    if (jahrZeile_ == 0) return u"Die Angabe \u201EJahr\u201C fehlt.";
    int summe = 0;
    for (std::size_t g = 0; g < gruppen.size(); ++g) {
      if (gruppeZeile_[g] == 0) return u"Der Anteil " + Zitat(gruppen[g]) + u" fehlt.";
      summe += satz.anteile[g];
    }
    if (std::abs(summe - prozentZehntel) > summeToleranz) {
      return u"Die Anteile ergeben zusammen " + Zehntel(summe) + u" % statt 100 % (erlaubt sind " +
             Zehntel(prozentZehntel - summeToleranz) + u" bis " +
             Zehntel(prozentZehntel + summeToleranz) + u" %).";
    }
    return {};
  }

  Satz satz;

 private:
  // Remembers the line of an entry; the reason when it was given before.
  static std::optional<std::u16string> Doppelt(int& zeile, int nr) {
    if (zeile != 0) return u"Die Angabe steht schon in Zeile " + IntToStr(zeile) + u".";
    zeile = nr;
    return std::nullopt;
  }

  int quelleZeile_ = 0, jahrZeile_ = 0;
  std::array<int, anzahlGruppen> gruppeZeile_{};
};

// A tab inside a value counts as a control character here, although a tab separates key and value;
// leading and trailing tabs were trimmed before this check.
bool Steuerzeichen(std::u16string_view s) {
  return std::any_of(s.begin(), s.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; });
}

std::optional<Satz> Abbruch(Fehler& fehler, int zeile, std::u16string grund) {
  fehler = {zeile, std::move(grund)};
  return std::nullopt;
}

// The bytes of a file, or none when it cannot be read or is too large (`fehler` says
// why).
std::optional<std::string> Bytes(const RuduzedoFiles::FilePtr& file, Fehler& fehler) {
  // The size is checked before anything is read. An empty file gives an empty string without
  // opening a reader; otherwise the whole file is read in one block from offset 0.
  const int len = file->Len();
  if (len > maxBytes) {
    fehler = {0, u"Die Datei ist größer als " + IntToStr(maxBytes) + u" Bytes."};
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(len), '\0');
  if (len > 0) {
    auto rd = file->RdNew();
    rd->ReadBlock(std::span(reinterpret_cast<RuduzedoFiles::Byte*>(bytes.data()), bytes.size()), 0,
                  len);
  }
  return bytes;
}

std::optional<std::string> VonFabrik(Fehler& fehler) {
  VexohostFiles::FilePtr file =
      VexohostFiles::factory ? VexohostFiles::factory->FileOpen(datei, true) : nullptr;
  if (!file) {
    fehler = {0, u"Die Datei fehlt oder kann nicht gelesen werden."};
    return std::nullopt;
  }
  std::optional<std::string> bytes = Bytes(file, fehler);
  file->Close();
  return bytes;
}

// Reads the packed copy from the program's archive by its directory and name. An entry above
// maxBytes gives none, and the string keeps only the bytes Read returned (none when it returned a
// negative count).
std::optional<std::string> Gepackt() {
  const VexokivArchive::ArchivePtr& archive = VexokivArchive::Program();
  std::u16string path, name;
  VexohostFiles::SplitPath(datei, path, name);
  const VexokivArchive::Entry* e = archive ? archive->Find(path, name) : nullptr;
  if (!e || e->length > static_cast<uint32_t>(maxBytes)) return std::nullopt;
  std::string bytes(e->length, '\0');
  const int n =
      archive->Read(*e, 0, reinterpret_cast<uint8_t*>(bytes.data()), static_cast<int>(e->length));
  bytes.resize(static_cast<std::size_t>(std::max(n, 0)));
  return bytes;
}

// Without an output channel, nothing is reported.
void Melden(std::u16string_view zeile) {
  if (!VexohostUtil::out) return;
  VexohostUtil::out->Str(zeile);
  VexohostUtil::out->Ln();
}

}  // namespace

std::optional<Satz> Lesen(std::string_view bytes, Fehler& fehler) {
  if (bytes.size() > static_cast<std::size_t>(maxBytes)) {
    return Abbruch(fehler, 0, u"Die Datei ist größer als " + IntToStr(maxBytes) + u" Bytes.");
  }
  // A UTF-8 byte order mark before the first line is dropped, so it does not become part of the
  // first key.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);  // a byte order mark
  Leser leser;
  int nr = 0;
  while (!bytes.empty()) {
    ++nr;
    // The last line may have no newline: find then gives npos, and the line runs to the end.
    const std::size_t ende = std::min(bytes.find('\n'), bytes.size());
    std::string_view roh = bytes.substr(0, ende);
    // Removes the line together with its newline; taking the min keeps the removal within the
    // remaining bytes.
    bytes.remove_prefix(std::min(ende + 1, bytes.size()));
    if (roh.ends_with('\r')) roh.remove_suffix(1);
    // The length is checked in bytes, after the CR is removed and before decoding.
    if (roh.size() > static_cast<std::size_t>(maxZeileBytes)) {
      return Abbruch(fehler, nr,
                     u"Die Zeile ist länger als " + IntToStr(maxZeileBytes) + u" Bytes.");
    }
    const std::u16string text = RuduzedoStrings::FromUtf8(roh);
    // A replacement character in the decoded text that the raw bytes do not contain themselves is
    // taken as a sign of undecodable bytes. A literal U+FFFD in the file still passes.
    if (text.find(u'\uFFFD') != std::u16string::npos && roh.find("\xEF\xBF\xBD") == roh.npos) {
      return Abbruch(fehler, nr, u"Die Zeile ist kein gültiger UTF-8-Text.");
    }
    const std::u16string_view zeile = Getrimmt(text);
    if (zeile.empty() || zeile.front() == u'#') continue;
    // The key ends at the first tab or space. A line without either is all key, and it fails below
    // for lack of a value.
    const std::size_t trenner =
        std::min(std::min(zeile.find(u'\t'), zeile.find(u' ')), zeile.size());
    const std::u16string_view key = zeile.substr(0, trenner);
    const std::u16string_view wert = Getrimmt(zeile.substr(trenner));
    if (wert.empty()) return Abbruch(fehler, nr, u"Zu " + Zitat(key) + u" fehlt der Wert.");
    if (Steuerzeichen(wert)) return Abbruch(fehler, nr, u"Der Wert enthält ein Steuerzeichen.");
    std::u16string grund = leser.Zeile(nr, key, wert);
    if (!grund.empty()) return Abbruch(fehler, nr, std::move(grund));
  }
  std::u16string grund = leser.Vollstaendig();
  if (!grund.empty()) return Abbruch(fehler, 0, std::move(grund));
  return leser.satz;
}

std::u16string FehlerText(const Fehler& fehler) {
  std::u16string s(datei);
  if (fehler.zeile > 0) s += u", Zeile " + IntToStr(fehler.zeile);
  return s + u": " + fehler.grund;
}

// Resets first, so a failed load never leaves an older set in place. The terminal line gives the
// reason the first copy failed, then says whether the packed set now applies.
void Laden() {
  aktuell.reset();
  Fehler fehler;
  if (std::optional<std::string> bytes = VonFabrik(fehler)) aktuell = Lesen(*bytes, fehler);
  if (aktuell) return;
  std::optional<std::string> gepackt = Gepackt();
  Fehler packFehler;
  if (gepackt) aktuell = Lesen(*gepackt, packFehler);
  Melden(u"Referenzwerte: " + FehlerText(fehler) +
         (aktuell ? u" Es gelten die mitgelieferten Referenzwerte."
                  : u" Ohne Referenzwerte ist der Vergleich mit der Durchschnittspraxis nicht "
                    u"möglich."));
}

const std::optional<Satz>& Aktuell() { return aktuell; }

}  // namespace AppReferenz
