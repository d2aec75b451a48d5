#pragma once
// Configuration files and the base-log file.
//
// A configuration file holds one "key value" pair per line (UTF-8, CR and/or LF line
// ends). Blanks (space, TAB) separate the parts; "#" starts a comment, at the start of
// a line or after a part. A part that begins with a double or single quote runs to the
// next quote of the same kind (line ends included) and keeps "#" and blanks. Anything
// after the value is ignored, and so are lines without a key. A key holds at most 255
// characters and a value at most 8191; a longer one makes the whole read fail (the file
// is user input: it never traps).
//
// The log observer appends the messages of a log to a text file, one "prefix TAB
// message" line each, UTF-8 with CR LF. The base log is such an observer on the global
// log, writing to "BaseLog.txt" beside the program (or a numbered alternative when
// another program holds that file).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/core/RuduzedoFileMappers.h"
#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoTypes.h"
#include "host/VexohostFiles.h"

namespace RudorovFiles {

constexpr std::size_t keyMaxLen = 255;
constexpr std::size_t valMaxLen = 8191;

enum class ReadResult {
  ok,         // read whole (an empty file included)
  notOpened,  // the file could not be opened: nothing stored
  tooLong     // a key or value exceeds its capacity: nothing stored
};

struct Config {
  // Entry i of `val` belongs to entry i of `key`. The stored lines come first, in file
  // order; entries after them (left from a longer earlier read) are empty.
  RuduzedoTypes::StrArr key;
  RuduzedoTypes::StrArr val;

  // Clears every entry, then stores the lines of the file, opened shared.
  // Pre: a host file factory is installed (20).
  ReadResult Read(std::u16string_view pathAndName);
  // The value of the first entry with this key; empty when there is none.
  // Pre: key not empty (20).
  std::u16string Val(std::u16string_view k) const;
  // The number of stored lines.
  int Len() const;
};

// Appends the messages of `log` to a file. Made by `LogObserverNew` only.
class LogObserver : public RuduzedoLog::Observer, public std::enable_shared_from_this<LogObserver> {
 public:
  std::weak_ptr<RuduzedoLog::Log> log;  // the log owns its observers
  VexohostFiles::FilePtr file;
  RuduzedoFiles::WriterPtr wr;
  RuduzedoFileMappers::CharsetPtr c;

  // Writes prefix, TAB, message and CR LF; flushes the file after the line only when
  // the global log's level is above debug.
  void Update(std::u16string_view prefix, std::u16string_view msg) override;
  // Leaves the log and closes the file; later calls do nothing.
  void Close();
};
using LogObserverPtr = std::shared_ptr<LogObserver>;

// A new observer on `log` appending to a file:
// - multi <= 0: the named file opened exclusively (unless `newFile`), else created anew;
// - multi > 0: the same for folder/prefix + n + "." + extension with n = "", "0", ..
//   multi-1, up to the first name that yields a file.
// Nil when no host file factory is installed or no file could be had.
// Pre: log not nil (20), pathAndName not empty (21).
LogObserverPtr LogObserverNew(const RuduzedoLog::LogPtr& log, std::u16string_view pathAndName,
                              bool newFile, int multi);

constexpr std::u16string_view baseLogName = u"BaseLog.txt";
constexpr int baseLogAlternatives = 16;

// The observer started by `StartBaseLogFile`, nil when none runs.
extern LogObserverPtr baseLog;

// Closes the current base log, if any, and starts a new one on the global log
// ("BaseLog.txt" or an alternative), on a new file when `newFile`.
void StartBaseLogFile(bool newFile);
// What the module leaves behind at the end of the program: closes the base log.
void Unload();

}  // namespace RudorovFiles
