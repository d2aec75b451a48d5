/*
 * Reads configuration files of key/value lines into the parallel key and val arrays of Config, and
 * attaches file-backed observers to a log. Read decodes the whole file and scans it twice with
 * LineScanner, once to check lengths and once to store. LogObserverNew opens or creates a file and
 * registers the observer with the log, which feeds it lines through Update until Close detaches
 * it; baseLog holds one such observer at a time.
 */
#include "std/RudorovFiles.h"

#include <string>
#include <vector>

#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"

namespace RudorovFiles {

namespace {

constexpr char16_t byteOrderMark = 0xFEFF;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

// Splits a configuration text into its key/value lines.
class LineScanner {
 public:
  explicit LineScanner(std::u16string_view text) : text_(text) {}

  // The next line with a key; false at the end of the text.
  bool Next(std::u16string_view& key, std::u16string_view& val) {
    // Each round consumes one line: a line starting, after blanks, with '#' is skipped; otherwise
    // the first two tokens are key and value, and the rest of the line, trailing comments
    // included, is dropped. A line with an empty key, such as a blank line, yields nothing.
    // Example: "level  3 # x" gives key "level" and value "3".
    while (pos_ < text_.size()) {
      SkipBlanks();
      if (pos_ < text_.size() && text_[pos_] == u'#') {
        SkipLine();
        continue;
      }
      key = Token();
      SkipBlanks();
      val = Token();
      SkipLine();
      if (!key.empty()) return true;
    }
    return false;
  }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }
  // Skips to the next line end, then over the whole run of CR and LF.
  void SkipLine() {
    while (pos_ < text_.size() && !IsLineEnd(text_[pos_])) ++pos_;
    while (pos_ < text_.size() && IsLineEnd(text_[pos_])) ++pos_;
  }
  std::u16string_view Token() {
    if (pos_ >= text_.size()) return {};
    char16_t c = text_[pos_];
    // A quoted token may hold blanks and '#'; it ends at the same quote character, or at the end
    // of the text when none follows.
    if (c == u'"' || c == u'\'') {
      std::size_t beg = pos_ + 1;
      std::size_t end = text_.find(c, beg);
      if (end == std::u16string_view::npos) end = text_.size();
      pos_ = end < text_.size() ? end + 1 : end;
      return text_.substr(beg, end - beg);
    }
    std::size_t beg = pos_;
    while (pos_ < text_.size() && !IsBlank(text_[pos_]) && !IsLineEnd(text_[pos_]) &&
           text_[pos_] != u'#')
      ++pos_;
    return text_.substr(beg, pos_ - beg);
  }

  std::u16string_view text_;
  std::size_t pos_ = 0;
};

void ReadText(const VexohostFiles::FilePtr& f, std::u16string& text) {
  int len = f->Len();
  std::vector<RuduzedoFiles::Byte> bytes(static_cast<std::size_t>(len));
  if (len > 0) f->RdNew()->ReadBlock(bytes, 0, len);
  text = RuduzedoStrings::Utf8Decode(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // Left in place, the byte order mark would become part of the first key.
  if (!text.empty() && text[0] == byteOrderMark) text.erase(0, 1);
}

// Opens the file for a log: exclusively unless `newFile`, else (or when that fails)
// created anew.
VexohostFiles::FilePtr OpenLogFile(std::u16string_view name, bool newFile) {
  VexohostFiles::FilePtr f;
  if (!newFile) f = VexohostFiles::factory->FileOpen(name, false);
  if (f == nullptr) f = VexohostFiles::factory->FileNew(name);
  return f;
}

VexohostFiles::FilePtr OpenLogFileMulti(std::u16string_view pathAndName, bool newFile, int multi) {
  std::u16string folder, name, prefix, ext;
  VexohostFiles::SplitPath(pathAndName, folder, name);
  if (name.empty()) return nullptr;
  VexohostFiles::SplitFileName(name, prefix, ext);
  // A name without folder stays relative (to the program's folder).
  std::u16string head = folder.empty() ? prefix : folder + u"/" + prefix;
  std::u16string tail = ext.empty() ? u"" : u"." + ext;
  // The bare name is tried first, then numbered ones: for "logs/base.txt" and multi 2 the
  // candidates are logs/base.txt, logs/base0.txt and logs/base1.txt; the first that opens wins.
  for (int n = -1; n < multi; ++n) {
    std::u16string number = n < 0 ? u"" : RuduzedoStrings::IntToStr(n);
    if (auto f = OpenLogFile(head + number + tail, newFile)) return f;
  }
  return nullptr;
}

}  // namespace

// ---- Config ----

ReadResult Config::Read(std::u16string_view pathAndName) {
  Ruduzedo::Pre(VexohostFiles::factory != nullptr, 20);
  // Both arrays are emptied before the file is opened, so every failure result leaves no entries
  // behind.
  for (auto& k : key) k.clear();
  for (auto& v : val) v.clear();
  auto f = pathAndName.empty() ? nullptr : VexohostFiles::factory->FileOpen(pathAndName, true);
  if (f == nullptr) return ReadResult::notOpened;
  std::u16string text;
  ReadText(f, text);
  f->Close();

  // First pass: count the lines and check the capacities before anything is stored.
  std::size_t count = 0;
  std::u16string_view k, v;
  for (LineScanner sc(text); sc.Next(k, v);) {
    if (k.size() > keyMaxLen || v.size() > valMaxLen) return ReadResult::tooLong;
    ++count;
  }
  // The arrays only grow; slots beyond count stay empty, and that is where Len stops counting.
  if (key.size() < count) key.assign(count, {});
  if (val.size() < count) val.assign(count, {});
  std::size_t i = 0;
  for (LineScanner sc(text); sc.Next(k, v); ++i) {
    key[i].assign(k);
    val[i].assign(v);
  }
  return ReadResult::ok;
}

std::u16string Config::Val(std::u16string_view k) const {
  Ruduzedo::Pre(!k.empty(), 20);
  // The first matching key wins; a missing key and an empty value both give an empty result.
  for (std::size_t i = 0; i < key.size() && i < val.size(); ++i)
    if (key[i] == k) return val[i];
  return {};
}

int Config::Len() const {
  int n = 0;
  while (static_cast<std::size_t>(n) < key.size() && !key[n].empty()) ++n;
  return n;
}

// ---- Log observer ----

void LogObserver::Update(std::u16string_view prefix, std::u16string_view msg) {
  if (wr == nullptr) return;
  for (char16_t ch : prefix) c->Write(*wr, ch);
  c->Write(*wr, u'\t');
  for (char16_t ch : msg) c->Write(*wr, ch);
  c->Write(*wr, u'\r');
  c->Write(*wr, u'\n');
  // Each line is flushed to disk at once only when the global log's level is above debug.
  if (RuduzedoLog::log != nullptr && RuduzedoLog::log->level > RuduzedoLog::debug) file->Flush();
}

void LogObserver::Close() {
  // Keeps itself alive while the log lets go of it.
  LogObserverPtr self = shared_from_this();
  // shared_from_this requires the observer to be owned by a shared_ptr, as LogObserverNew makes
  // it; a second Close finds log and file already cleared.
  if (auto l = log.lock()) l->ObsRemove(self);
  log.reset();
  if (file != nullptr) file->Close();
  file = nullptr;
  wr = nullptr;
}

LogObserverPtr LogObserverNew(const RuduzedoLog::LogPtr& log, std::u16string_view pathAndName,
                              bool newFile, int multi) {
  Ruduzedo::Pre(log != nullptr, 20);
  Ruduzedo::Pre(!pathAndName.empty(), 21);
  if (VexohostFiles::factory == nullptr) return nullptr;
  VexohostFiles::FilePtr f = multi <= 0 ? OpenLogFile(pathAndName, newFile)
                                        : OpenLogFileMulti(pathAndName, newFile, multi);
  if (f == nullptr) return nullptr;
  auto o = std::make_shared<LogObserver>();
  o->log = log;
  o->file = f;
  o->wr = f->WrNew();
  // The writer starts at the file's end, so new lines are appended to what the file already holds.
  o->wr->PosSet(f->Len());
  o->c = std::make_shared<RuduzedoFileMappers::ChUtf8>();
  log->ObsAdd(o);
  return o;
}

// ---- Base log ----

LogObserverPtr baseLog;

void StartBaseLogFile(bool newFile) {
  // Closing the previous observer first keeps a single base log file attached; baseLog stays
  // nullptr when no file can be opened.
  if (baseLog != nullptr) baseLog->Close();
  baseLog = nullptr;
  if (RuduzedoLog::log == nullptr) RuduzedoLog::Init();
  baseLog = LogObserverNew(RuduzedoLog::log, baseLogName, newFile, baseLogAlternatives);
}

void Unload() {
  if (baseLog != nullptr) baseLog->Close();
  baseLog = nullptr;
}

}  // namespace RudorovFiles
