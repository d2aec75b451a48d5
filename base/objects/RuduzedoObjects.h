#pragma once
// The object model: simple field objects with a text form, complex objects made of
// named field objects, the prototype registry that creates objects by qualident, and
// the object manager that owns a population of complex objects.
//
// Every object is a shared reference (ObjectPtr). Field values travel as text between
// forms, files and objects, matched by field name. Bad text never traps: numeric types
// end in their cleared state; only programming errors (violated contracts, a text too
// long for a bounded field) trap.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/core/Chars.h"
#include "base/core/RuduzedoDates.h"
#include "base/core/RuduzedoMath.h"
#include "base/core/RuduzedoObservers.h"
#include "base/core/RuduzedoTypes.h"
#include "base/core/Trap.h"

namespace RuduzedoObjects {

// Steps of `Complex::Check` and `Complex::Trigger`.
constexpr int stepAdd = 1, stepUpdate = 2, stepRemove = 3;

constexpr int qualidentLen = 64;  // capacity of qualident buffers (63 characters)
constexpr int fieldNameLen = 64;  // capacity of field names (63 characters)
constexpr int textBufLen = 8192;  // texts compared and converted are cut to 8191
constexpr int maxId = 2147483647;

class Object;
class Simple;
class Complex;
class ObjectManager;
using ObjectPtr = std::shared_ptr<Object>;
using SimplePtr = std::shared_ptr<Simple>;
using ComplexPtr = std::shared_ptr<Complex>;
using ComplexArr = std::vector<ComplexPtr>;
using OmPtr = std::shared_ptr<ObjectManager>;

// A set of 0..31, as used for check flags.
using Flags = uint32_t;

// A field's path name (at most fieldNameLen - 1 characters, like a Chars). Every object
// of a type has the same names, so they share the text: copying a name copies a
// reference, and a table of many objects holds each name once.
class FieldName {
 public:
  FieldName() = default;
  FieldName(std::u16string_view s) { Set(s); }  // NOLINT: implicit, as Chars
  FieldName& operator=(std::u16string_view s) {
    Set(s);
    return *this;
  }

  // Traps when `s` is too long.
  void Set(std::u16string_view s);
  // Stores as much of `s` as fits; returns whether it was cut.
  bool SetCut(std::u16string_view s);

  const std::u16string& Str() const { return text_ ? *text_ : none_; }
  operator std::u16string_view() const { return Str(); }  // NOLINT
  std::size_t Len() const { return Str().size(); }
  bool Empty() const { return Str().empty(); }
  void Clear() { text_.reset(); }

  friend bool operator==(const FieldName& a, const FieldName& b) {
    return a.text_ == b.text_ || a.Str() == b.Str();
  }
  friend bool operator==(const FieldName& a, std::u16string_view b) { return a.Str() == b; }

 private:
  static const std::u16string none_;
  std::shared_ptr<const std::u16string> text_;
};

// One entry of a field table: the field's path name and its object.
struct FieldEntry {
  FieldEntry() = default;
  FieldEntry(std::u16string_view n, ObjectPtr o) : name(n), obj(std::move(o)) {}
  FieldEntry(FieldName n, ObjectPtr o) : name(std::move(n)), obj(std::move(o)) {}

  FieldName name;
  ObjectPtr obj;
};
// A field table in field order. Holders share it; it never changes once built.
using Fields = std::shared_ptr<const std::vector<FieldEntry>>;

// The fields of one record type, described once for all its records, which hold their
// field values in themselves and reach a field by its position (`Complex::FieldAt`).
class FieldLayout {
 public:
  // Appends a field named `name` (its text is shared, not copied). A type whose
  // records all hold the field at the same place gives its offset in bytes from the
  // record's `Complex` (for every field, or for none).
  void Add(FieldName name, bool optional = false, std::optional<std::ptrdiff_t> offset = {});
  std::size_t Size() const { return names_.size(); }
  const FieldName& Name(std::size_t i) const { return names_[i]; }
  // Per field: added after files were written (see `Complex::OptionalFields`).
  const std::vector<bool>& Optional() const { return optional_; }
  // The position of the field named exactly `name`; -1 when there is none.
  int Find(std::u16string_view name) const;
  // Where each field lies in every record; empty when the type does not say.
  const std::vector<std::ptrdiff_t>& Offsets() const { return offsets_; }
  // The field at position i of a record whose type gave offsets. Pre: i has one (20).
  // Inline: readers and writers ask it for every cell.
  Object& At(Complex& record, std::size_t i) const {
    Ruduzedo::Pre(i < offsets_.size(), 20);
    return *reinterpret_cast<Object*>(reinterpret_cast<std::byte*>(&record) + offsets_[i]);
  }

 private:
  std::vector<FieldName> names_;
  std::vector<bool> optional_;
  std::vector<std::ptrdiff_t> offsets_;
  std::unordered_map<std::u16string_view, int> index_;  // views of the names' texts
};

// ---- Object ----

class Object : public RuduzedoTypes::Any {
 public:
  virtual void Clear() = 0;
  // -1, 0 or 1 as this object orders before, equal to or after `x`.
  virtual int Compare(const ObjectPtr& x) const = 0;
  // New() with this object's value.
  virtual ObjectPtr Copy() const;
  // A fresh, cleared object of the same type.
  virtual ObjectPtr New() const = 0;
  virtual std::u16string Qualident() const = 0;
  // Pre: x not empty (20).
  virtual bool QualidentEqual(const ObjectPtr& x) const;
  // Whether Qualident() is `q`; types that keep their qualident answer without a copy.
  virtual bool QualidentIs(std::u16string_view q) const { return Qualident() == q; }
  // Copies x's value into this object. Pre: x not empty (20).
  virtual void Set(const ObjectPtr& x) = 0;
};

// ---- Simple ----

class Simple : public Object {
 public:
  // Compares the text forms (character code order). Pre: x not empty (20), simple (21).
  int Compare(const ObjectPtr& x) const override;

  virtual std::u16string StrGet() const = 0;
  // Length of the text form.
  virtual int StrLen() const;
  virtual void StrSet(std::u16string_view str) = 0;
};

// The text form of a simple object, cut to the comparison buffer.
std::u16string TextOf(const Simple& s);

// ---- Complex ----

// A record type either holds its fields as values described by a `FieldLayout`, or lists
// field objects of its own through `Fields()`. For the first kind `Fields()` and `Field()`
// are views made on demand: each entry refers to the field inside the record and keeps
// the record alive while it is held.
class Complex : public Object, public std::enable_shared_from_this<Complex> {
 public:
  // The manager that holds the object; none before it is stored. Held weakly: the
  // manager owns its objects.
  std::weak_ptr<ObjectManager> om;
  int32_t id = 0;  // identity within the manager; 0 = not stored

  OmPtr Om() const { return om.lock(); }
  bool HasOm() const { return !om.expired(); }

  // Generic comparison and copy by field name (see the .cpp).
  int Compare(const ObjectPtr& x) const override;
  void Clear() override;
  void Set(const ObjectPtr& x) override;

  // Validates before the manager stores: flags := set of problems; true when none.
  virtual bool Check(int step, Flags& flags);
  // Maps a problem flag to the field concerned, a message and whether it is an error.
  virtual void CheckMsg(int flag, std::u16string_view languages, std::u16string& field,
                        std::u16string& msg, bool& error);
  // The field object named exactly `name`; none (and a debug line) when absent.
  // Pre: name not empty (20), Fields() not empty (21).
  virtual ObjectPtr Field(std::u16string_view name);
  // The field table in field order; none or empty for an object without fields. The
  // table may be made for the call: hold the pointer returned while its entries are
  // used (not `for (e : *o->Fields())`). A record with a layout gets its view.
  virtual RuduzedoObjects::Fields Fields();
  // The description of the fields a record of this type holds in itself; none for a
  // type that only lists field objects through Fields().
  virtual const FieldLayout* Layout() const { return nullptr; }
  // The field at position i of Layout(). Pre: a layout (20) with that position (21).
  virtual Object& FieldAt(std::size_t i);
  // FieldAt(i) as a shared reference that keeps the record alive; a record that is not
  // held by a shared pointer gives one that does not.
  ObjectPtr FieldRef(std::size_t i);
  // Pre: the object belongs to no manager (20).
  virtual void IdSet(int32_t id);
  // The caption of a field. Pre: field not empty (20).
  virtual std::u16string Label(std::u16string_view field, std::u16string_view languages);
  // Comma-separated codes of the languages the captions exist in.
  virtual std::u16string LabelLang();
  // Called by the manager after a step was carried out (before it, for remove).
  virtual void Trigger(int step);
  // The type's data version, written into object files.
  virtual int Version();
  // Per field of `Fields()`, in its order (missing: false): a field added after files
  // were written, which an object file leaves out while it is empty so that those files
  // keep their bytes. The layout's, if any; none for a type without such fields.
  virtual const std::vector<bool>* OptionalFields() const {
    return Layout() ? &Layout()->Optional() : nullptr;
  }
};

// ---- Simple types ----

class Reference : public Simple {
 public:
  int32_t id = 0;  // 0 = no reference

  void Clear() override { id = 0; }
  ObjectPtr New() const override;
  std::u16string Qualident() const override { return u"RuduzedoObjects.Reference"; }
  void Set(const ObjectPtr& x) override;
  std::u16string StrGet() const override;
  void StrSet(std::u16string_view str) override;

  // True when the id is 0 or resolves in om. Pre: om not empty (20).
  bool Check(const OmPtr& om) const;
  // Removes the referenced object from om when it exists. Pre: om not empty (20).
  void ObjRemove(const OmPtr& om) const;
};

// An item of an id list in the form lists are written in: at most nine digits with
// blanks around them. False for any other text, which takes the general way.
bool PlainId(std::u16string_view item, int32_t& id);

// A whole number in the form numbers are written in: a minus sign or none and at most
// nine digits, read as the general reader reads it. False for any other text, which
// takes the general way.
bool PlainInt(std::u16string_view text, int32_t& v);

// Old id -> new id, for copying a group of objects.
using IdMap = std::unordered_map<int32_t, int32_t>;

class RefMulti : public Simple {
 public:
  static constexpr int growStep = 4;
  std::vector<int32_t> id;  // free slots hold 0

  void Clear() override { id.clear(); }
  ObjectPtr New() const override;
  std::u16string Qualident() const override { return u"RuduzedoObjects.RefMulti"; }
  void Set(const ObjectPtr& x) override;
  std::u16string StrGet() const override;
  // Clears, then adds every integer of the comma-separated text (spaces skipped).
  void StrSet(std::u16string_view str) override;

  // Ids <= 0 and ids present already are ignored.
  void Add(int32_t i);
  void Remove(int32_t i);
  int Count() const;  // ids > 0
  // The objects the ids resolve to, in slot order. Pre: om not empty (20).
  ComplexArr ObjGetAll(const OmPtr& om) const;
  void ObjRemoveAll(const OmPtr& om) const;  // pre: om not empty (20)
  // Ids that do not resolve. Pre: om not empty (20).
  std::vector<int32_t> CheckDangling(const OmPtr& om) const;
  // Ids that resolve to objects of another type than the first resolved one.
  std::vector<int32_t> CheckTypes(const OmPtr& om) const;
};

class Boolean : public Simple {
 public:
  bool val = false;

  void Clear() override { val = false; }
  ObjectPtr New() const override;
  std::u16string Qualident() const override { return u"RuduzedoObjects.Boolean"; }
  void Set(const ObjectPtr& x) override;
  std::u16string StrGet() const override { return val ? u"1" : u"0"; }
  void StrSet(std::u16string_view str) override;
};

// The numeric types share one scheme: `null` tells "no value entered" from zero; a
// cleared object has value 0, null true and an empty text form. Any text that is not
// a number of the type gives the cleared state; a number sets null := false.
class Integer : public Simple {
 public:
  int32_t val = 0;
  bool null = true;

  void Clear() override;
  int Compare(const ObjectPtr& x) const override;
  ObjectPtr New() const override;
  std::u16string Qualident() const override { return u"RuduzedoObjects.Integer"; }
  // A value outside the 32-bit range is refused: the field ends cleared and the refusal
  // is logged with the range, as a text out of range is.
  void Set(const ObjectPtr& x) override;
  std::u16string StrGet() const override;
  void StrSet(std::u16string_view str) override;

 private:
  void SetWide(int64_t v, bool isNull, std::u16string_view from);
};

class Longint : public Simple {
 public:
  int64_t val = 0;
  bool null = true;

  void Clear() override;
  int Compare(const ObjectPtr& x) const override;
  ObjectPtr New() const override;
  std::u16string Qualident() const override { return u"RuduzedoObjects.Longint"; }
  void Set(const ObjectPtr& x) override;
  std::u16string StrGet() const override;
  void StrSet(std::u16string_view str) override;
};

class Real : public Simple {
 public:
  static constexpr int fracDigits = 3;
  double val = 0.0;
  bool null = true;

  // `v` as its text form reads back (rounded to `fracDigits` decimals): what a value
  // taken from a form or a file is held as, so that it is the same after a restart.
  static double Stored(double v);

  void Clear() override;
  int Compare(const ObjectPtr& x) const override;
  ObjectPtr New() const override;
  std::u16string Qualident() const override { return u"RuduzedoObjects.Real"; }
  void Set(const ObjectPtr& x) override;
  std::u16string StrGet() const override;
  void StrSet(std::u16string_view str) override;
};

// The type registered as "RuduzedoObjects.Set": a set of 0..31. (C++ does not allow a
// class named like its own `Set` operation.)
class SetObj : public Simple {
 public:
  uint32_t val = 0;

  void Clear() override { val = 0; }
  ObjectPtr New() const override;
  std::u16string Qualident() const override { return u"RuduzedoObjects.Set"; }
  void Set(const ObjectPtr& x) override;
  std::u16string StrGet() const override;
  void StrSet(std::u16string_view str) override;
};

class String : public Simple {
 public:
  std::u16string val;

  void Clear() override { val.clear(); }
  ObjectPtr New() const override;
  std::u16string Qualident() const override { return u"RuduzedoObjects.String"; }
  void Set(const ObjectPtr& x) override;
  std::u16string StrGet() const override { return val; }
  int StrLen() const override { return static_cast<int>(val.size()); }
  void StrSet(std::u16string_view str) override { val.assign(str); }

  bool IsVoid() const { return val.empty(); }
  void Append(std::u16string_view str) { val.append(str); }
};

class Decimal : public Simple {
 public:
  RuduzedoMath::Decimal val;
  bool null = true;

  void Clear() override;
  int Compare(const ObjectPtr& x) const override;
  ObjectPtr New() const override;
  std::u16string Qualident() const override { return u"RuduzedoObjects.Decimal"; }
  void Set(const ObjectPtr& x) override;
  std::u16string StrGet() const override;
  void StrSet(std::u16string_view str) override;
};

// Dates travel in the language-independent form "YYYY-MM-DD".
class Date : public Simple {
 public:
  RuduzedoDates::Date val;

  void Clear() override { val.Clear(); }
  ObjectPtr New() const override;
  std::u16string Qualident() const override { return u"RuduzedoObjects.Date"; }
  void Set(const ObjectPtr& x) override;
  std::u16string StrGet() const override { return val.StrGet(u""); }
  void StrSet(std::u16string_view str) override { val.StrSet(str, u""); }
};

class Time : public Simple {
 public:
  RuduzedoDates::Time val;

  void Clear() override { val.Clear(); }
  ObjectPtr New() const override;
  std::u16string Qualident() const override { return u"RuduzedoObjects.Time"; }
  void Set(const ObjectPtr& x) override;
  std::u16string StrGet() const override { return val.StrGet(); }
  void StrSet(std::u16string_view str) override { val.StrSet(str); }
};

class Stamp : public Simple {
 public:
  RuduzedoDates::Stamp val;

  void Clear() override { val.Clear(); }
  ObjectPtr New() const override;
  std::u16string Qualident() const override { return u"RuduzedoObjects.Stamp"; }
  void Set(const ObjectPtr& x) override;
  std::u16string StrGet() const override { return val.StrGet(); }
  void StrSet(std::u16string_view str) override { val.StrSet(str); }
};

// Bytes in Base64 text form.
class Blob : public Simple {
 public:
  std::vector<uint8_t> val;  // empty = none
  int len = 0;               // bytes used

  void Clear() override;
  ObjectPtr New() const override;
  std::u16string Qualident() const override { return u"RuduzedoObjects.Blob"; }
  void Set(const ObjectPtr& x) override;
  std::u16string StrGet() const override;
  // Text outside the Base64 alphabet is skipped; decoding stops at the first "=".
  void StrSet(std::u16string_view str) override;
};

// ---- Prototype registry ----

// One prototype per registered qualident.
extern std::vector<ObjectPtr> objects;

// Registers the type of o (the registry keeps o->New()). Preconditions, each trapping:
// o not empty (20); qualident not empty (21), shorter than 64 characters (22);
// o->New() has the same qualident (23); for a complex o: fields not empty (24), every
// name not empty (25), not "id" (26), not "Qualident" (27), unique (28), every field
// object present (29); the qualident is not registered yet (30).
void Register(const ObjectPtr& o);
// A new object of the registered type; none for an unknown qualident.
// Pre: qualident not empty (20).
ObjectPtr New(std::u16string_view qualident);
// Whether a prototype with this qualident is registered.
bool Registered(std::u16string_view qualident);

// Registers the thirteen simple types.
void Init();

// ---- Filters and orders ----

// A chain of filters: an object passes when every filter of the chain accepts it.
class Filter {
 public:
  virtual ~Filter() = default;
  std::shared_ptr<Filter> next;

  std::shared_ptr<Filter> Next() const { return next; }
  virtual bool Ok(const ComplexPtr& o) = 0;
  // Appends f at the end of the chain and returns this filter's head for chaining.
  Filter& Append(std::shared_ptr<Filter> f);
};
using FilterPtr = std::shared_ptr<Filter>;

// Accepts objects of one qualident.
class FiQualident : public Filter {
 public:
  Ruduzedo::Chars<qualidentLen> qualident;
  bool Ok(const ComplexPtr& o) override;
};
// Accepts objects whose `Reference` field `field` holds `id`.
class FiReference : public Filter {
 public:
  Ruduzedo::Chars<fieldNameLen> field;
  int32_t id = 0;
  bool Ok(const ComplexPtr& o) override;
};
// Accepts objects whose simple field `field` has exactly the text form `text`.
class FiEqual : public Filter {
 public:
  Ruduzedo::Chars<fieldNameLen> field;
  std::u16string text;
  bool Ok(const ComplexPtr& o) override;
};

FilterPtr FiQualidentNew(std::u16string_view qualident);
FilterPtr FiReferenceNew(std::u16string_view field, int32_t id);
FilterPtr FiEqualNew(std::u16string_view field, std::u16string_view text);

// A chain of sort keys; "Qualident" and "id" order by type name and by id.
struct Order {
  Ruduzedo::Chars<fieldNameLen> field;
  bool down = false;
  std::shared_ptr<Order> next;
};
using OrderPtr = std::shared_ptr<Order>;
OrderPtr OrderNew(std::u16string_view field, bool down, OrderPtr next = nullptr);

// ---- Persistence ----

// A change that the store could not keep: the disk is full, writing is not allowed, the
// device failed, the store cannot be opened, or it would grow past its set size. Not a
// trap: nothing is wrong with the program, the change is simply not made. The manager
// passes it on to its caller after the objects in memory have the state the store holds
// again.
class NotStored : public std::exception {
 public:
  enum class Reason { noSpace, noPermission, io, unavailable, tooLarge };
  explicit NotStored(Reason r) : reason(r) {}
  const char* what() const noexcept override;
  Reason reason;
};

// Stores the changes of one manager. Every operation has a neutral base behaviour.
class PersistenceManager {
 public:
  virtual ~PersistenceManager() = default;
  ObjectManager* om = nullptr;  // its manager (which owns it)

  // Whether obj is kept in memory too.
  virtual bool Cache(const ComplexPtr& obj);
  virtual void Close();
  virtual void Flush();
  // An object that is not in memory; none when the store does not have it.
  virtual ComplexPtr Get(int32_t id);
  // An id from the store; 0 when the store hands out none.
  virtual int32_t IdNew();
  // Stores a change; a removal arrives with the id negated.
  virtual void Notify(const ComplexPtr& obj, bool update);
  // The store's own search; none when the store does not search.
  virtual std::optional<ComplexArr> Search(const FilterPtr& filter, const OrderPtr& order,
                                           int start, int len);
  // Objects to load when the manager is created (called twice, see OmNew).
  virtual ComplexArr Startup();
  // Objects changed in the store by others.
  virtual ComplexArr Update();

  // The changes notified between GroupBegin and the matching GroupEnd are stored
  // together or not at all; groups nest, and the outermost GroupEnd stores. A store that
  // cannot keep a change throws NotStored (from Notify outside a group, else from Notify
  // or GroupEnd) and has then kept nothing of the change or of its group.
  virtual void GroupBegin();
  virtual void GroupEnd();
  // Every object the store holds now; none when it cannot tell.
  virtual std::optional<ComplexArr> Stored();
};
using PmPtr = std::shared_ptr<PersistenceManager>;

// ---- Object manager ----

class ObjectManager : public std::enable_shared_from_this<ObjectManager> {
 public:
  ObjectManager();  // use OmNew
  virtual ~ObjectManager() = default;

  int32_t maxid = 0;  // highest id handed out
  // Named "om"; its observers receive every changed object as the message.
  RuduzedoObservers::Subject subject;
  PmPtr pm;

  // Each returns without changing anything when the object's check fails.
  // Pre: obj not empty (20), in no manager (21), obj->id == 0 (22).
  virtual void Add(const ComplexPtr& obj);
  virtual void AddOrUpdate(const ComplexPtr& obj);
  // Copies of the objects of arr, added as one group with new ids and their references
  // renumbered; nothing is stored when a copy fails its check (result empty then).
  // Pre: arr not empty (20), not only empty entries (21).
  virtual ComplexArr ArrCopyAdd(const ComplexArr& arr);
  // All objects in memory, sorted by qualident, then id.
  virtual ComplexArr ArrGetAll();
  // Position of the object with this id among the objects in memory (id order), or -1.
  virtual int ArrGetPos(int32_t id);
  // Attaches an object read from outside (id > 0) without a new id.
  // Pre: obj not empty (20), in no manager (21), id > 0 (22).
  virtual void Associate(const ComplexPtr& obj);
  // Pre: obj not empty (20), step 1..3 (21).
  virtual bool Check(const ComplexPtr& obj, int step, Flags& flags);
  // Check with log lines; see the .cpp.
  virtual bool CheckLog(const ComplexPtr& obj, int step);
  // The objects of in accepted by every filter of the chain, in input order.
  // Pre: filter not empty (21).
  virtual ComplexArr Filter(const ComplexArr& in, const FilterPtr& filter);
  // Pre: id >= 0 (20). Id 0 yields none.
  virtual ComplexPtr Get(int32_t id);
  virtual int32_t IdNew();
  // Takes in the objects that the store reports changed by others.
  virtual void PmUpdate();
  // Pre: obj not empty (20), in this manager (21), obj->id != 0 (22).
  virtual void Remove(const ComplexPtr& obj);
  // Pre: filter not empty (20), start >= 0 (21), len >= 0 (22). len 0 = no limit.
  virtual ComplexArr Search(const FilterPtr& filter, const OrderPtr& order, int start, int len);
  // The single entry to the memory store: a positive id inserts or replaces (only by an
  // object of the same qualident), a negative id removes that object.
  virtual void Set(const ComplexPtr& obj);
  // Sorts in place by the order list (stable).
  virtual void Sort(ComplexArr& arr, const OrderPtr& order);
  // Pre as Remove.
  virtual void Update(const ComplexPtr& obj);

  // Number of objects in memory.
  int Count() const { return static_cast<int>(store_.size()); }

  // Runs `change` (calls of Add, Update, Remove, ArrCopyAdd and changes of the objects
  // they are given) as one group of the store: kept whole or not at all. When the store
  // refuses it, every object the group handed to the store gets back the state the store
  // holds (an object that is not stored leaves memory with id 0), and NotStored goes on
  // to the caller. Each of the operations above is such a group by itself.
  void Change(const std::function<void()>& change);

 private:
  std::weak_ptr<ObjectManager> Self();
  void Revert();
  std::vector<ComplexPtr> touched_;  // handed to the store in the current group
  int depth_ = 0;                    // nesting of Change
  void Keep(const ComplexPtr& obj);  // into memory when the store caches it
  void Store(const ComplexPtr& obj, bool update);
  std::map<int32_t, ComplexPtr> store_;  // the objects in memory, ordered by id
};

// A manager on the given persistence manager (none allowed): loads the objects of the
// store's first start-up and calls its start-up a second time.
OmPtr OmNew(PmPtr pm);

// Sorts by an order list; exported for the extended types.
int OrderCompare(const ComplexPtr& a, const ComplexPtr& b, const OrderPtr& order);

}  // namespace RuduzedoObjects
