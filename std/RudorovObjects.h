#pragma once
// Complex objects whose fields are plain members, the object file format (one object
// per line, tab-separated, UTF-8) and the persistence managers that keep a manager's
// objects in such a file.
//
// Object files are also user input (uploads, hand-edited files): reading one never
// traps. Unknown types and unknown fields are skipped with a log line and a value that
// does not parse leaves its field cleared (unless `ObjReader::strictValues`). A line
// that cannot be read as written (an invalid escape, a line over the length limit, a
// text too long for its bounded field) fails the whole read (`ObjReader::failed`), or
// in lenient mode is skipped and counted, never read in part.

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "base/core/RuduzedoFiles.h"
#include "base/core/Trap.h"
#include "base/objects/RuduzedoObjects.h"
#include "host/VexohostFiles.h"

namespace RudorovObjects {

using RuduzedoObjects::ComplexArr;
using RuduzedoObjects::ComplexPtr;
using RuduzedoObjects::ObjectPtr;

class Members;

// A nested record: a plain struct that lists its members like a complex object does.
template <class R>
concept Record = requires(R& r, Members& m) {
  r.ListMembers(m);
};

// Collects the field members of a record in the order they are listed, with their
// path names: the member name, nested record members joined with ".", array elements
// written "[i]" (zero-based). A record type is listed once, to describe where its
// fields lie.
class Members {
 public:
  struct Entry {
    RuduzedoObjects::FieldName name;
    RuduzedoObjects::Object* field;
  };

  // A field member: a value of a simple (or complex) object type.
  template <class T>
  requires std::derived_from<T, RuduzedoObjects::Object>
  void operator()(std::u16string_view name, T& field) {
    const std::size_t mark = Enter(name);
    Add(field);
    path_.Cut(mark);
  }
  // An array of field members or of records.
  template <class E, std::size_t N>
  void operator()(std::u16string_view name, std::array<E, N>& a) {
    const std::size_t mark = Enter(name);
    Visit(a);
    path_.Cut(mark);
  }
  // A nested record.
  template <Record R>
  void operator()(std::u16string_view name, R& r) {
    const std::size_t mark = Enter(name);
    Visit(r);
    path_.Cut(mark);
  }

  const std::vector<Entry>& Listed() const { return entries_; }

 private:
  // The path of the member being visited is built in one buffer that each level
  // extends and cuts back.
  std::size_t Enter(std::u16string_view name) {
    const std::size_t mark = path_.Size();
    if (inRecord_ > 0) path_.Append(u".");
    path_.Append(name);
    return mark;
  }

  template <class T>
  requires std::derived_from<T, RuduzedoObjects::Object>
  void Visit(T& field) { Add(field); }
  template <class E, std::size_t N>
  void Visit(std::array<E, N>& a) {
    const std::size_t mark = path_.Size();
    for (std::size_t i = 0; i < N; ++i) {
      AppendIndex(i);
      Visit(a[i]);
      path_.Cut(mark);
    }
  }
  template <Record R>
  void Visit(R& r) {
    ++inRecord_;
    const int saved = inRecord_;
    // Members of a nested record are joined to its path with "."; Enter adds it.
    r.ListMembers(*this);
    inRecord_ = saved - 1;
  }

  void AppendIndex(std::size_t i);
  void Add(RuduzedoObjects::Object& field);

  int inRecord_ = 0;  // nesting depth of records around the member being visited
  // The path of the member being visited. A name keeps at most fieldNameLen - 1
  // characters of it, so a path is cut where it would not fit the buffer.
  class Path {
   public:
    std::size_t Size() const { return len_; }
    void Cut(std::size_t n) { len_ = n; }
    void Append(std::u16string_view s) {
      const std::size_t n = std::min(s.size(), capacity - len_);
      std::copy_n(s.data(), n, buf_ + len_);
      len_ += n;
    }
    std::u16string_view View() const { return {buf_, len_}; }

   private:
    static constexpr std::size_t capacity = 2 * RuduzedoObjects::fieldNameLen;
    char16_t buf_[capacity];
    std::size_t len_ = 0;
  };
  Path path_;
  std::vector<Entry> entries_;
};

// The complex object that applications extend: its fields are plain value members of
// simple-object type (or arrays and nested records of them), listed once, in
// declaration order, by `ListMembers`. Extend `ComplexOf<T>`, which knows how to make
// a new T. The qualident is the C++ type name with "::" written "." (a type
// `Kalkulation` of namespace `AppTypes` is "AppTypes.Kalkulation").
//
// The first record of a type lists its members once; what every record of the type
// shares (qualident, field names, where each field lies) is kept for the program's run.
class Complex : public RuduzedoObjects::Complex {
 public:
  virtual void ListMembers(Members& m) = 0;

  // A new record of the same type, every field cleared.
  ObjectPtr New() const override;
  std::u16string Qualident() const override;
  bool QualidentIs(std::u16string_view q) const override { return *Type().qualident == q; }
  const RuduzedoObjects::FieldLayout* Layout() const override { return &Type().layout; }

 protected:
  // What every record of one C++ type shares: its qualident and its fields, each at its
  // offset from the record's object-model base (records of one most-derived type, which
  // has no virtual bases, all lay their members out alike).
  struct TypeShare {
    std::shared_ptr<const std::u16string> qualident;
    RuduzedoObjects::FieldLayout layout;
  };
  // Describes the type of `sample` from its members.
  static void Describe(TypeShare& t, Complex& sample);

  // A new, empty record of the object's own type.
  virtual std::shared_ptr<Complex> NewRecord() const = 0;
  // The share of the object's own type.
  virtual TypeShare& Type() const = 0;
};

template <class T>
class ComplexOf : public Complex {
 public:
  RuduzedoObjects::Object& FieldAt(std::size_t i) override {
    const RuduzedoObjects::FieldLayout& layout = Share().layout;
    Ruduzedo::Pre(i < layout.Size(), 21);
    return layout.At(*this, i);
  }

 protected:
  // Every member of a record is a field object, which initialises itself: the record
  // need not be zeroed first.
  std::shared_ptr<Complex> NewRecord() const override {
    return std::make_shared_for_overwrite<T>();
  }
  TypeShare& Type() const override {
    // A class derived from T would take T's layout as its own.
    Ruduzedo::Inv(typeid(*this) == typeid(T), 100);
    return Share();
  }

 private:
  static TypeShare& Share() {
    static TypeShare share = [] {
      TypeShare t;
      T sample;
      Describe(t, sample);
      return t;
    }();
    return share;
  }
};

// The qualident of a C++ type: its name with "::" written ".".
std::u16string TypeQualident(const std::type_info& t);

// ---- Object files ----

// Limits that keep a hostile file from growing memory without bound.
constexpr int maxLineBytes = 16 * 1024 * 1024;
constexpr int maxVersionDigits = 31;

// Writes objects as lines; a header line precedes each run of objects of one type and
// of one set of fields written: an optional field is left out while it is empty
// (`RuduzedoObjects::Complex::OptionalFields`).
struct ObjWriter {
  RuduzedoFiles::WriterPtr wr;
  std::u16string lastObj;  // qualident of the last object written

  // A new writer of the file at position 0 (none for no file); forgets the last type.
  void ConnectTo(const RuduzedoFiles::FilePtr& file);
  // Pre: a writer is connected (20). An empty obj writes nothing.
  void Write(const ComplexPtr& obj);
  void WriteArr(const ComplexArr& arr);

 private:
  enum class CellKind { none, amount, integer, text, id };
  CellKind KindOf(const RuduzedoObjects::Object& f);
  // The kind of field i of an object of `layout` (none: of the object's table).
  CellKind KindAt(const RuduzedoObjects::FieldLayout* layout, std::size_t i,
                  const RuduzedoObjects::Object& f);
  void AppendCell(const RuduzedoObjects::Object* f, CellKind kind, std::string& out);

  std::string bytes_;  // the lines of the object being written, reused
  std::string cell_;   // a cell looked at before it is written, reused
  // Per field of the object being written and of the last header: left out. Empty for
  // types without optional fields.
  std::vector<bool> leftOut_, lastLeftOut_;
  // The kinds of the field types met so far: a file has few.
  std::vector<std::pair<const std::type_info*, CellKind>> kinds_;
  // The kinds of the fields of the layout written last, found as they are met.
  const RuduzedoObjects::FieldLayout* kindsLayout_ = nullptr;
  std::vector<std::optional<CellKind>> layoutKinds_;
};

// Reads objects from lines; see the top of this file for bad input.
class ObjReader {
 public:
  RuduzedoFiles::ReaderPtr rd;
  std::vector<std::u16string> names;  // 0: the current qualident, then the field names
  int version = 0;                    // version of the current header
  std::u16string lastObj;             // qualident of the last object read

  // A line that cannot be read makes the read fail, unless `strict` is off: then the
  // line is skipped and counted. Object lines of unknown types are counted as skipped
  // too. With `strictValues` a value its field does not take (see `Takes`) fails the
  // read as well, whatever `strict` says.
  bool strict = true;
  bool strictValues = false;
  // A value its field does not take gets a second reading here, when set: the field of
  // type `type` named `field` is given `text`; true when it took it.
  std::function<bool(std::u16string_view type, std::u16string_view field, std::u16string_view text,
                     RuduzedoObjects::Simple& s)>
      reread;
  bool failed = false;
  int skipped = 0;

  // What went wrong with the first line that failed the read or was skipped.
  enum class Fault { none, escape, lineTooLong, textTooLong, value };
  struct Problem {
    Fault fault = Fault::none;
    int line = 0;          // 1-based
    std::u16string type;   // the qualident of the line's object, when known
    std::u16string field;  // the field concerned; empty for the whole line
    std::u16string text;   // the cell (cut to 64 characters)
  };
  Problem problem;

  // A new reader of the file; resets the state above (except the modes).
  void ConnectTo(const RuduzedoFiles::FilePtr& file);
  // The next object of the file; none at the end or when the read failed.
  // Pre: a reader is connected (20).
  ComplexPtr Read();
  // The objects of the whole file read as a log: the last line for an id wins and a
  // negative id deletes. Empty when there is none or the read failed.
  ComplexArr ReadAll();

  // The number of the line last read, 1-based; 0 before the first.
  int Line() const { return line_; }

 private:
  // Bytes read ahead from `rd`.
  std::vector<uint8_t> buf_;
  // The line being read, as bytes, as text and cut into cells: kept from line to line
  // so that their buffers are reused.
  std::string lineBytes_;
  std::u16string lineText_;
  std::vector<std::u16string_view> cells_;  // parts of lineText_ or of unescaped_
  std::vector<std::u16string> unescaped_;   // the cells of a line with escapes
  std::vector<std::size_t> escapedCells_;   // which cells of the line have escapes
  int bufPos_ = 0;
  bool lastWasCr_ = false;
  int line_ = 0;
  Fault lineFault_ = Fault::none;  // of the line being read
  // Where each header column's value goes (index as in `names`), found once per header
  // so that a line of F cells costs F lookups, not F²/2 name comparisons: a position in
  // the type's field table, or one of these.
  static constexpr int unknownField = -1;  // the type has no such field
  static constexpr int askField = -2;      // the type resolves it some other way: ask it
  std::vector<int> columns_;
  // How to tell whether a field took its text without making its text form.
  enum class Taking { general, amount, decimal, integer, real, longint, text, id, ids };
  // The type of the sample's simple field in each column (else none): an object's field
  // of that very type needs no cast check, and is asked as `taking` says.
  struct SimpleColumn {
    const std::type_info* type = nullptr;
    Taking taking = Taking::general;
  };
  std::vector<SimpleColumn> simpleCols_;
  // An object of the current header's type (each line's object is a New of it) and,
  // for a type without a layout, its field table.
  ComplexPtr sample_;
  RuduzedoObjects::Fields sampleFields_;
  std::string headerLine_;  // the bytes of the current header line

  // Headers seen before, with what was found for them: a data file's appended part
  // names the type again before most lines, alternating between a few types.
  struct KnownHeader {
    std::string line;
    std::vector<std::u16string> names;
    int version = 0;
    std::vector<int> columns;
    std::vector<SimpleColumn> simpleCols;
    ComplexPtr sample;
    RuduzedoObjects::Fields sampleFields;
  };
  static constexpr std::size_t maxKnownHeaders = 8;
  std::vector<KnownHeader> known_;
  std::size_t knownNext_ = 0;  // the slot given up next when all are taken

  static Taking TakingOf(const RuduzedoObjects::Simple& s);
  static bool TakesAs(Taking taking, const RuduzedoObjects::Simple& s, std::u16string_view text);
  bool ReadLine(std::string& line, bool& tooLong);
  bool Fill();
  void Header(const std::vector<std::u16string_view>& cells);
  // The header of this line, found before or now.
  void HeaderLine(const std::vector<std::u16string_view>& cells, std::string_view line);
  // Exchanges the current header with a known one.
  void SwapHeader(KnownHeader& k);
  // The object of the line; none for a line without one, or when a cell failed (then
  // `Fail` has been called).
  ComplexPtr ObjectLine(const std::vector<std::u16string_view>& cells, bool& bad);
  // Records the first problem and logs it with its line.
  void Fail(Fault fault, std::u16string_view type, std::u16string_view field,
            std::u16string_view text);
  // The field; `hold` keeps it alive when the object's lookup made it.
  RuduzedoObjects::Object* CellField(RuduzedoObjects::Complex& obj, bool laidOut,
                                     const RuduzedoObjects::Fields& fields, std::size_t col,
                                     RuduzedoObjects::ObjectPtr& hold);
};

// ---- File persistence ----

// Keeps a manager's objects in an object file: every change is appended (and stored on
// the device before Notify returns, or at the end of its group), and the file is
// rewritten compactly at each start. Start-up renames the file to "<name>.input", reads it, writes
// a new file and only then deletes the input; an input left by an interrupted start is read instead
// of the data file. When some lines cannot be read (unknown types, bad lines), the file is not
// compacted but kept as it is, so nothing unread is ever dropped.
class PmFile : public RuduzedoObjects::PersistenceManager {
 public:
  Ruduzedo::Chars<256> pathAndName;
  ObjWriter ow;
  bool startup = false;  // the first start-up phase is done
  // The file's size in bytes that no change may take it past (0: none): such a change
  // is refused as NotStored tooLarge. Changes that only remove objects pass, so that
  // room can always be made; the next start compacts the file.
  int maxLen = 0;

  // First call: the objects of the file; second call: rewrites the file (see above).
  ComplexArr Startup() override;
  // Appends obj (a removal as its deletion record). Pre: obj not empty (20). Outside a
  // group the line is stored on the device before Notify returns. A change that cannot
  // be stored (full disk, no permission, I/O error, a data file that does not open) is
  // logged and throws NotStored after the file is cut back to its last stored change,
  // so it holds no part of the change or its group; the next change tries afresh.
  void Notify(const ComplexPtr& obj, bool update) override;
  void Flush() override;
  void Close() override;
  void GroupBegin() override;
  // Stores the lines of the outermost group on the device (NotStored as above).
  void GroupEnd() override;
  // The objects of the data file as it is now; none when it cannot be read.
  std::optional<ComplexArr> Stored() override;

  // The name of the input file of a start-up.
  std::u16string InputName() const;

 protected:
  bool readOnly_ = false;

 private:
  friend std::shared_ptr<PmFile> PmRoFileNew(std::u16string_view pathAndName);
  void OpenForAppend();
  ComplexArr ReadFile(std::u16string_view name, bool& complete);
  void KeepUncompacted(const std::u16string& input);
  void Commit();
  [[noreturn]] void Refuse(RuduzedoObjects::NotStored::Reason reason);

  std::shared_ptr<VexohostFiles::File> file_;
  bool compact_ = true;
  int stored_ = -1;       // length of the file up to its last stored change; -1: not open
  int cutTo_ = -1;        // a length the file still has to be cut back to, -1: none
  bool pending_ = false;  // lines written since the last stored change
  bool grows_ = false;    // a pending line adds or updates an object
  int group_ = 0;         // nesting of GroupBegin
};

// Pre: the host file service is installed (20), name not empty (21).
std::shared_ptr<PmFile> PmFileNew(std::u16string_view pathAndName);
// A variant whose start-up only reads the file and that stores nothing.
std::shared_ptr<PmFile> PmRoFileNew(std::u16string_view pathAndName);

// Escaping of one cell: backslash, TAB, LF, CR as "\\", "\t", "\a", "\d"; other
// characters below 32 are dropped.
std::u16string Escape(std::u16string_view s);
// The inverse; "\n" also gives LF. False for a backslash followed by anything else
// (or by nothing).
bool Unescape(std::u16string_view s, std::u16string& out);

// Whether field `s`, after StrSet(text) of a non-empty text, holds that text as its value
// rather than the cleared state a text that does not parse leaves: a number, amount or
// date must have parsed; a reference must be a decimal id >= 0; a reference list a
// comma-separated list of such ids (spaces allowed) naming no id twice.
bool Takes(const RuduzedoObjects::Simple& s, std::u16string_view text);

}  // namespace RudorovObjects
