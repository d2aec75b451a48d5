// File persistence: the data file as a log of changes, compacted at each start.
//
// Durability: every Notify (or group of them) writes its lines and has them stored on
// the device (File.Sync) before it returns, so a save that was acknowledged outlives a
// crash of the program and a power failure. A save that could not be stored is cut off
// the file again and refused (NotStored), never passed for done. The start-up
// compaction stores the new file before it deletes the input.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "std/RudorovObjects.h"

namespace RudorovObjects {

using Ruduzedo::Inv;
using Ruduzedo::Pre;
using RuduzedoObjects::NotStored;

namespace {

constexpr std::u16string_view inputSuffix = u".input";
constexpr std::u16string_view startupTag = u"RudorovObjects.PmFile.Startup";

VexohostFiles::Factory& Files() {
  Inv(VexohostFiles::factory != nullptr, 100);
  return *VexohostFiles::factory;
}

std::u16string Join(const std::u16string& dir, std::u16string_view name) {
  if (dir.empty()) return std::u16string(name);
  return dir + u"/" + std::u16string(name);
}

}  // namespace

std::shared_ptr<PmFile> PmFileNew(std::u16string_view pathAndName) {
  Pre(VexohostFiles::factory != nullptr, 20);
  Pre(!pathAndName.empty(), 21);
  auto pm = std::make_shared<PmFile>();
  pm->pathAndName = pathAndName;
  return pm;
}

std::shared_ptr<PmFile> PmRoFileNew(std::u16string_view pathAndName) {
  auto pm = PmFileNew(pathAndName);
  pm->readOnly_ = true;
  return pm;
}

std::u16string PmFile::InputName() const {
  std::u16string dir, name;
  VexohostFiles::SplitPath(pathAndName, dir, name);
  return Join(dir, name + std::u16string(inputSuffix));
}

// The objects of a file read as a log; `complete` tells whether every line was read.
ComplexArr PmFile::ReadFile(std::u16string_view name, bool& complete) {
  auto f = Files().FileOpen(name, true);
  Inv(f != nullptr, 100);
  ObjReader rd;
  rd.strict = false;  // one damaged line must not cost the others
  rd.ConnectTo(f);
  ComplexArr objs = rd.ReadAll();
  f->Close();
  complete = rd.skipped == 0;
  if (!complete) {
    RuduzedoLog::Error(startupTag, std::u16string(name) + u": " +
                                       RuduzedoStrings::IntToStr(rd.skipped) +
                                       u" lines not read; the file is kept uncompacted");
  }
  return objs;
}

// Puts the input back as the data file, so its unread lines stay; changes are
// appended to it.
void PmFile::KeepUncompacted(const std::u16string& input) {
  VexohostFiles::Factory& fs = Files();
  std::u16string dir, inputFile, name;
  VexohostFiles::SplitPath(input, dir, inputFile);
  VexohostFiles::SplitPath(pathAndName, dir, name);
  fs.Rename(dir, inputFile, name);
  // Otherwise the next start would read the input again and drop this session's work.
  Inv(fs.FileExists(pathAndName) && !fs.FileExists(input), 105);
  compact_ = false;
}

ComplexArr PmFile::Startup() {
  VexohostFiles::Factory& fs = Files();
  const std::u16string data = pathAndName.Str();
  if (startup) {
    // Second phase: rewrite the data file with the manager's objects.
    Inv(file_ == nullptr, 101);
    if (readOnly_ || !compact_) return {};
    Inv(om != nullptr, 100);
    std::u16string input = InputName();
    file_ = fs.FileNew(data);
    Inv(file_ != nullptr, 102);
    ow.ConnectTo(file_);
    ow.WriteArr(om->ArrGetAll());
    // The input goes only when the new file holds every byte written, on the device.
    Inv(file_->Sync() && file_->Len() == ow.wr->Pos(), 103);
    stored_ = file_->Len();
    if (fs.FileExists(input)) fs.Delete(input);
    Inv(!fs.FileExists(input), 104);
    return {};
  }
  startup = true;
  bool complete = true;
  if (readOnly_) {
    if (!fs.FileExists(data)) return {};
    return ReadFile(data, complete);
  }
  std::u16string input = InputName();
  if (fs.FileExists(input)) {
    // Left by an interrupted start: the data file is an incomplete rewrite of it.
    if (fs.FileExists(data)) fs.Delete(data);
  } else if (fs.FileExists(data)) {
    std::u16string dir, name, inputFile;
    VexohostFiles::SplitPath(data, dir, name);
    VexohostFiles::SplitPath(input, dir, inputFile);
    fs.Rename(dir, name, inputFile);
  }
  if (!fs.FileExists(input)) {
    // Nothing stored yet, or the rename failed: then read in place and append.
    compact_ = !fs.FileExists(data);
    if (compact_) return {};
    return ReadFile(data, complete);
  }
  ComplexArr objs = ReadFile(input, complete);
  if (!complete) {
    KeepUncompacted(input);
  } else if (objs.empty()) {
    fs.Delete(input);
  }
  return objs;
}

void PmFile::OpenForAppend() {
  VexohostFiles::Factory& fs = Files();
  const std::u16string data = pathAndName.Str();
  if (fs.FileExists(data)) {
    file_ = fs.FileOpen(data, false);
  } else {
    file_ = fs.FileNew(data);
  }
  if (!file_) Refuse(NotStored::Reason::unavailable);
  if (cutTo_ >= 0) {
    // A refused change could not be cut off when it was refused; nothing may follow it.
    if (!file_->Truncate(cutTo_) || !file_->Sync()) Refuse(NotStored::Reason::io);
    cutTo_ = -1;
  }
  ow.ConnectTo(file_);
  int len = file_->Len();
  stored_ = len;
  if (len > 0) {
    // A last line cut short must not swallow the next one.
    auto rd = file_->RdNew();
    rd->PosSet(len - 1);
    RuduzedoFiles::Byte last = rd->Read();
    ow.wr->PosSet(len);
    if (last != '\n' && last != '\r') {
      ow.wr->Write('\r');
      ow.wr->Write('\n');
    }
  }
}

void PmFile::Notify(const ComplexPtr& obj, bool /*update*/) {
  Pre(obj != nullptr, 20);
  if (readOnly_) return;
  if (!file_) OpenForAppend();
  ow.Write(obj);
  pending_ = true;
  if (obj->id > 0) grows_ = true;
  if (group_ == 0) Commit();
}

void PmFile::GroupBegin() { ++group_; }

void PmFile::GroupEnd() {
  if (group_ == 0) return;
  if (--group_ == 0) Commit();
}

void PmFile::Commit() {
  if (!file_ || !pending_) return;
  if (grows_ && maxLen > 0 && ow.wr->Pos() > maxLen) Refuse(NotStored::Reason::tooLarge);
  if (file_->Sync() && file_->Len() == ow.wr->Pos()) {
    stored_ = file_->Len();
    pending_ = false;
    grows_ = false;
    return;
  }
  NotStored::Reason reason = NotStored::Reason::io;
  switch (file_->LastFailure()) {
    case VexohostFiles::File::Failure::noSpace:
      reason = NotStored::Reason::noSpace;
      break;
    case VexohostFiles::File::Failure::noPermission:
      reason = NotStored::Reason::noPermission;
      break;
    default:
      break;
  }
  Refuse(reason);
}

// Cuts the file back to its last stored change, closes it (the next change opens it
// afresh, so a disk with space again takes it) and throws.
void PmFile::Refuse(NotStored::Reason reason) {
  if (file_) {
    if (pending_ && stored_ >= 0) {
      const bool cut = file_->Truncate(stored_) && file_->Sync();
      if (!cut) cutTo_ = stored_;
    }
    file_->Close();
  }
  file_ = nullptr;
  ow.wr = nullptr;
  pending_ = false;
  grows_ = false;
  stored_ = -1;
  RuduzedoLog::Error(u"RudorovObjects.PmFile.Notify",
                     pathAndName.Str() + u": the change could not be stored (" +
                         RuduzedoStrings::FromUtf8(NotStored(reason).what()) + u")");
  throw NotStored(reason);
}

std::optional<ComplexArr> PmFile::Stored() {
  if (readOnly_) return std::nullopt;
  const std::u16string data = pathAndName.Str();
  VexohostFiles::Factory& fs = Files();
  if (file_ && pending_) return std::nullopt;  // lines of an open group are not stored yet
  RuduzedoFiles::FilePtr f = file_;
  std::shared_ptr<VexohostFiles::File> opened;
  if (!f) {
    if (!fs.FileExists(data)) return ComplexArr{};
    opened = fs.FileOpen(data, true);
    if (!opened) return std::nullopt;
    f = opened;
  }
  if (cutTo_ >= 0) {
    // Only what precedes the refused change counts.
    auto mem = RuduzedoFiles::MemFileNew();
    std::vector<RuduzedoFiles::Byte> bytes(static_cast<std::size_t>(std::min(cutTo_, f->Len())));
    if (!bytes.empty()) {
      f->RdNew()->ReadBlock(std::span(bytes), 0, static_cast<int>(bytes.size()));
      mem->WrNew()->WriteBlock(std::span<const RuduzedoFiles::Byte>(bytes), 0,
                               static_cast<int>(bytes.size()));
    }
    f = mem;
  }
  ObjReader rd;
  rd.strict = false;
  rd.ConnectTo(f);
  ComplexArr objs = rd.ReadAll();
  if (opened) opened->Close();
  return objs;
}

void PmFile::Flush() {
  if (file_) file_->Flush();
}

void PmFile::Close() {
  if (!file_) return;
  file_->Close();
  file_ = nullptr;
  ow.wr = nullptr;
  stored_ = -1;
  pending_ = false;
}

}  // namespace RudorovObjects
