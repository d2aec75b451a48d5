/*
 * Turns traps into report files. Install makes View the trap viewer. View calls Write, which reads
 * the local clock, prunes the report folder, picks an unused name from the time stamp, and writes
 * the code, class, message, time, program path, values and stack as UTF-8 lines ending in CR LF.
 * When a report is written, a notice naming it goes to the host error writer, or to stderr when
 * there is none. When no report can be written, the trap's message goes straight to stderr.
 */
#include "binding/VexokivDebug.h"

#include <cstdio>
#include <string>

#include "base/core/RuduzedoFileMappers.h"
#include "base/core/RuduzedoStrings.h"
#include "host/VexohostFiles.h"
#include "host/VexohostUtil.h"
#include "platform/Process.h"
#include "platform/TrapHook.h"
#include "platform/TrapStack.h"

namespace VexokivDebug {

namespace {

using std::u16string;

// Writes the last two decimal digits, so 7 gives "07" and 123 gives "23".
void Two(u16string& s, int v) {
  s.push_back(static_cast<char16_t>(u'0' + (v / 10) % 10));
  s.push_back(static_cast<char16_t>(u'0' + v % 10));
}

// The oldest file of a listing: earliest modification, then smallest name.
const VexohostFiles::FileInfo* Oldest(const VexohostFiles::FileInfoPtr& list) {
  // Ties on modification time fall to the smaller name, so the choice is deterministic. An empty
  // listing gives null.
  const VexohostFiles::FileInfo* best = nullptr;
  for (auto* f = list.get(); f != nullptr; f = f->next.get()) {
    if (best == nullptr) {
      best = f;
      continue;
    }
    int c = f->modified.Compare(best->modified);
    if (c < 0 || (c == 0 && f->name.Str() < best->name.Str())) best = f;
  }
  return best;
}

int64_t TotalBytes(const VexohostFiles::FileInfoPtr& list) {
  int64_t sum = 0;
  for (auto* f = list.get(); f != nullptr; f = f->next.get()) sum += f->len;
  return sum;
}

// If "20240131-235959.txt" exists, this tries "-1" through "-99". When all of those exist too, the
// last candidate tried is returned.
u16string FreeName(const u16string& base) {
  auto& fac = *VexohostFiles::factory;
  u16string dir = u16string(folder) + u"/";
  if (!fac.FileExists(dir + base + u16string(extension))) return dir + base + u16string(extension);
  u16string name;
  for (int i = 1; i <= maxSameSecond; ++i) {
    name = dir + base + u"-" + RuduzedoStrings::IntToStr(i) + u16string(extension);
    if (!fac.FileExists(name)) return name;
  }
  return name;
}

// Each UTF-16 unit goes through the UTF-8 mapper, followed by a CR LF line end.
void Line(RuduzedoFiles::Writer& wr, std::u16string_view s) {
  RuduzedoFileMappers::ChUtf8 utf8;
  for (char16_t c : s) utf8.Write(wr, c);
  utf8.Write(wr, u'\r');
  utf8.Write(wr, u'\n');
}

void Notice(const Ruduzedo::Trap& trap, const u16string& report) {
  u16string s = u"Trap " + RuduzedoStrings::IntToStr(trap.Code()) + u" (" +
                u16string(TrapClass(trap.Code())) + u"): report " + report;
  // Falls back to stderr while the host error writer is not set.
  if (VexohostUtil::err == nullptr) {
    std::fprintf(stderr, "%s\n", Process::ToUtf8(s).c_str());
    return;
  }
  VexohostUtil::err->Str(s);
  VexohostUtil::err->Ln();
}

void View(const Ruduzedo::Trap& trap) {
  u16string report = Write(trap);
  // An empty name means Write produced no file, so the trap's own message is printed instead.
  if (report.empty()) {
    std::fprintf(stderr, "Trap %d (%s): %s\n", trap.Code(),
                 Process::ToUtf8(TrapClass(trap.Code())).c_str(), trap.what());
    return;
  }
  Notice(trap, report);
}

}  // namespace

std::u16string_view TrapClass(int code) {
  if (code == TrapHook::codeForeign) return u"C++ exception";
  // Codes 11 to 14 are classed as log halts before the range checks are reached.
  if (code >= 11 && code <= 14) return u"log halt";
  if (code >= Ruduzedo::trapPreFirst && code <= Ruduzedo::trapPreLast)
    return u"precondition violated";
  if (code >= Ruduzedo::trapPostFirst && code <= Ruduzedo::trapPostLast)
    return u"postcondition violated";
  if (code >= Ruduzedo::trapInvFirst && code <= Ruduzedo::trapInvLast) return u"invariant violated";
  if (code == Ruduzedo::trapNotImplemented) return u"not yet implemented";
  if (code == Ruduzedo::trapStringTooLong) return u"string too long";
  if (code == Ruduzedo::trapTypeGuard) return u"type guard";
  if (code == Ruduzedo::trapIndexRange) return u"index out of range";
  return u"trap";
}

std::u16string ReportName(const RuduzedoDates::Stamp& t) {
  u16string s;
  std::u16string year = RuduzedoStrings::IntToStr(t.year);
  // Pads the year to four digits, so 987 becomes "0987".
  s.append(year.size() < 4 ? 4 - year.size() : 0, u'0');
  s.append(year);
  Two(s, t.month);
  Two(s, t.day);
  s.push_back(u'-');
  Two(s, t.hour);
  Two(s, t.minute);
  Two(s, t.second);
  return s;
}

void Prune(std::u16string_view path, int64_t maxBytes) {
  auto& fac = *VexohostFiles::factory;
  u16string dir = u16string(path) + u"/";
  for (;;) {
    // The listing is reread on each pass because every deletion changes it. The loop ends once the
    // total is at most maxBytes.
    VexohostFiles::FileInfoPtr list = fac.FileList(path);
    if (TotalBytes(list) <= maxBytes) return;
    const VexohostFiles::FileInfo* oldest = Oldest(list);
    u16string victim = dir + oldest->name.Str();
    fac.Delete(victim);
    if (fac.FileExists(victim)) return;  // cannot be deleted: give up rather than loop
  }
}

std::u16string Write(const Ruduzedo::Trap& trap) {
  // Both host services are checked before any file is touched, so without them nothing is pruned
  // or created.
  if (VexohostFiles::factory == nullptr || VexohostUtil::clock == nullptr) return {};
  RuduzedoDates::Stamp now;
  VexohostUtil::clock->Local(now);
  // Pruning runs before the new report is created, so the report being written can never be the
  // file deleted.
  Prune(folder, maxFolderBytes);
  u16string name = FreeName(ReportName(now));
  VexohostFiles::FilePtr f = VexohostFiles::factory->FileNew(name);
  if (f == nullptr) return {};
  auto wr = f->WrNew();
  Line(*wr, u"Trap " + RuduzedoStrings::IntToStr(trap.Code()) + u": " +
                u16string(TrapClass(trap.Code())));
  Line(*wr, RuduzedoStrings::FromUtf8(trap.what()));
  Line(*wr, u"Time: " + now.StrGet());
  Line(*wr, u"Program: " + Process::ExePath());
  if (!trap.Values().empty()) {
    Line(*wr, u"Values:");
    for (const Ruduzedo::TrapValue& v : trap.Values()) {
      Line(*wr,
           u"  " + RuduzedoStrings::FromUtf8(v.name) + u" = " + RuduzedoStrings::FromUtf8(v.value));
    }
  }
  Line(*wr, u"Stack:");
  for (const std::string& frame : TrapStack::Describe(trap.Stack())) {
    Line(*wr, u"  " + RuduzedoStrings::FromUtf8(frame));
  }
  f->Close();
  return name;
}

void Install() {
  TrapHook::SetViewer(View);
  TrapStack::Install();
}

}  // namespace VexokivDebug
