#pragma once
// The module registry: what the program knows about itself at run time. C++ has no
// reflection, so modules register what configuration and reflection must reach:
// exported variables (with their type and visibility), record types (their fields in
// declaration order, their base record, whether they may be created by name) and
// commands. Lookups walk designator paths such as "RuduzedoLog.log.level" or
// "Module.x[3].name" over the registered variables and give an `Item`: a typed view of
// one storage place.
//
// Type classes follow the host's reflection codes (1 BOOLEAN .. 13 pointer). C++ types
// map as: bool; char (SHORTCHAR); char16_t (CHAR); int8_t/uint8_t (BYTE); int16_t
// (SHORTINT); int32_t (INTEGER); int64_t (LONGINT); float (SHORTREAL); double (REAL);
// uint32_t and std::bitset<32> (SET; the house SET is uint32_t); std::u16string and
// Ruduzedo::Chars<n> (character arrays); std::array, C arrays and std::vector (arrays);
// std::shared_ptr<R> (pointer to record R); any other class (record, registered with `Record`).
//
// Registration happens in the modules' Init functions; lookups afterwards. Single
// thread only. Registered variables must outlive the registry (they are globals).

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "base/core/Chars.h"
#include "base/core/Ref.h"
#include "base/core/Trap.h"

namespace Registry {

enum TypeClass : int {
  tUndef = 0,
  tBoolean = 1,
  tShortchar = 2,
  tChar = 3,
  tByte = 4,
  tShortint = 5,
  tInteger = 6,
  tLongint = 7,
  tShortreal = 8,
  tReal = 9,
  tSet = 10,
  tArray = 11,
  tRecord = 12,
  tPointer = 13
};

// What a name or path denotes. Everything selected from a variable (a field, an array
// element, a record reached through a pointer) is itself a variable; an object view
// (`View`) and what is selected from it have kind `field`.
enum class Kind { none, procedure, variable, type, field };

// Ordered: a selection is as visible as the least visible step of its path.
enum class Visibility { hidden = 0, readOnly = 1, exported = 2 };

// A reference to a record instance of any registered type.
using Ruduzedo::Ref;
using Ruduzedo::RefOf;

struct Type;
using TypeFn = const Type* (*)();  // types are resolved lazily: registration order is free

struct Field {
  std::u16string name;
  Visibility vis = Visibility::exported;
  TypeFn type = nullptr;
  std::function<void*(void*)> addr;  // the member's address in a record of the owner type
};

// Describes one C++ type. Accessors take the address of a value of this type.
struct Type {
  TypeClass cls = tUndef;
  std::u16string name;  // records: the qualident once registered

  // Scalars (BOOLEAN, characters, integers, SET as bits) travel as int64_t; reals as double.
  // A setter returns false when the value does not fit the type.
  std::function<int64_t(const void*)> intGet;
  std::function<bool(void*, int64_t)> intSet;
  std::function<double(const void*)> realGet;
  std::function<bool(void*, double)> realSet;

  // Arrays.
  TypeFn elem = nullptr;
  std::function<std::size_t(const void*)> length;
  std::function<void*(void*, std::size_t)> element;  // nullptr: elements not addressable
  // Character arrays: the whole text; the setter returns false when it does not fit.
  std::function<std::u16string(const void*)> strGet;
  std::function<bool(void*, std::u16string_view)> strSet;

  // Records.
  std::vector<Field> fields;  // own fields in declaration order
  const std::type_info* baseType = nullptr;
  void* (*toBase)(void*) = nullptr;
  std::function<Ref()> create;  // set for records that may be created by name

  // Pointers.
  const std::type_info* target = nullptr;  // declared record type
  std::function<Ref(const void*)> ptrGet;
  std::function<bool(void*, const Ref&)> ptrSet;  // false when the type does not match
};

// The record type registered (or referred to) for a C++ type; created on demand.
Type* RecordType(const std::type_info& t);
const Type* RecordByName(std::u16string_view qualident);
// The address of the `to` part of a record of dynamic type `from`, or nullptr when `to`
// is neither that type nor one of its registered bases.
void* Upcast(void* addr, const std::type_info& from, const std::type_info& to);

template <class T>
const Type* TypeOf();

namespace detail {

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsStdArray : std::false_type {};
template <class T, std::size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};
template <class T>
struct IsChars : std::false_type {};
template <std::size_t N>
struct IsChars<Ruduzedo::Chars<N>> : std::true_type {};

template <class T>
TypeClass IntegerClass() {
  if constexpr (std::is_same_v<T, bool>) return tBoolean;
  if constexpr (std::is_same_v<T, char>) return tShortchar;
  if constexpr (std::is_same_v<T, char16_t>) return tChar;
  if constexpr (sizeof(T) == 1) return tByte;
  if constexpr (sizeof(T) == 2) return tShortint;
  if constexpr (sizeof(T) == 4) return tInteger;
  return tLongint;
}

template <class T>
void MakeInteger(Type& t) {
  t.cls = IntegerClass<T>();
  t.intGet = [](const void* p) { return static_cast<int64_t>(*static_cast<const T*>(p)); };
  t.intSet = [](void* p, int64_t v) {
    if constexpr (std::is_same_v<T, bool>) {
      if (v != 0 && v != 1) return false;
    } else if constexpr (!std::is_same_v<T, int64_t>) {
      using L = std::numeric_limits<T>;
      if (v < static_cast<int64_t>(L::min()) || v > static_cast<int64_t>(L::max())) return false;
    }
    *static_cast<T*>(p) = static_cast<T>(v);
    return true;
  };
}

template <class E>
void MakeSequence(Type& t) {
  t.cls = tArray;
  t.elem = &TypeOf<E>;
}

template <class T>
void MakeType(Type& t) {
  if constexpr (std::is_same_v<T, uint32_t>) {
    t.cls = tSet;
    t.intGet = [](const void* p) { return static_cast<int64_t>(*static_cast<const T*>(p)); };
    t.intSet = [](void* p, int64_t v) {
      if (v < 0 || v > 0xFFFFFFFFLL) return false;
      *static_cast<T*>(p) = static_cast<T>(v);
      return true;
    };
  } else if constexpr (std::is_integral_v<T>) {
    MakeInteger<T>(t);
  } else if constexpr (std::is_floating_point_v<T>) {
    t.cls = std::is_same_v<T, float> ? tShortreal : tReal;
    t.realGet = [](const void* p) { return static_cast<double>(*static_cast<const T*>(p)); };
    t.realSet = [](void* p, double v) {
      *static_cast<T*>(p) = static_cast<T>(v);
      return true;
    };
  } else if constexpr (std::is_same_v<T, std::bitset<32>>) {
    t.cls = tSet;
    t.intGet = [](const void* p) {
      return static_cast<int64_t>(static_cast<const T*>(p)->to_ulong());
    };
    t.intSet = [](void* p, int64_t v) {
      if (v < 0 || v > 0xFFFFFFFFLL) return false;
      *static_cast<T*>(p) = T(static_cast<unsigned long>(v));
      return true;
    };
  } else if constexpr (std::is_same_v<T, std::u16string>) {
    MakeSequence<char16_t>(t);
    t.length = [](const void* p) { return static_cast<const T*>(p)->size(); };
    t.element = [](void* p, std::size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
    t.strGet = [](const void* p) { return *static_cast<const T*>(p); };
    t.strSet = [](void* p, std::u16string_view s) {
      static_cast<T*>(p)->assign(s);
      return true;
    };
  } else if constexpr (IsChars<T>::value) {
    MakeSequence<char16_t>(t);
    t.length = [](const void* p) { return static_cast<const T*>(p)->Len(); };
    t.strGet = [](const void* p) { return static_cast<const T*>(p)->Str(); };
    t.strSet = [](void* p, std::u16string_view s) {
      if (!T::Fits(s)) return false;
      static_cast<T*>(p)->Set(s);
      return true;
    };
  } else if constexpr (std::is_array_v<T>) {
    using E = std::remove_extent_t<T>;
    MakeSequence<E>(t);
    t.length = [](const void*) { return std::extent_v<T>; };
    t.element = [](void* p, std::size_t i) -> void* { return &static_cast<E*>(p)[i]; };
  } else if constexpr (IsStdArray<T>::value || IsVector<T>::value) {
    MakeSequence<typename T::value_type>(t);
    t.length = [](const void* p) { return static_cast<const T*>(p)->size(); };
    t.element = [](void* p, std::size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
  } else if constexpr (IsSharedPtr<T>::value) {
    using R = typename T::element_type;
    t.cls = tPointer;
    t.target = &typeid(R);
    t.ptrGet = [](const void* p) { return RefOf(*static_cast<const T*>(p)); };
    t.ptrSet = [](void* p, const Ref& r) {
      T& sp = *static_cast<T*>(p);
      if (!r) {
        sp.reset();
        return true;
      }
      void* part = Upcast(r.obj.get(), *r.type, typeid(R));
      if (part == nullptr) return false;
      sp = T(r.obj, static_cast<R*>(part));
      return true;
    };
  } else {
    static_assert(std::is_class_v<T>, "no registry type for this C++ type");
  }
}

}  // namespace detail

// The type of a C++ type. Records resolve to their registered type.
template <class T>
const Type* TypeOf() {
  if constexpr (std::is_class_v<T> && !std::is_same_v<T, std::bitset<32>> &&
                !std::is_same_v<T, std::u16string> && !detail::IsChars<T>::value &&
                !detail::IsStdArray<T>::value && !detail::IsVector<T>::value &&
                !detail::IsSharedPtr<T>::value) {
    return RecordType(typeid(T));
  } else {
    static const Type t = [] {
      Type x;
      detail::MakeType<T>(x);
      return x;
    }();
    return &t;
  }
}

// Command results. Commands may return further codes of their own (any non-zero code is
// a failure).
constexpr int resOk = 0;
constexpr int resUnknown = 1;  // no such command
constexpr int resSyntax = 2;   // the command text does not parse
constexpr int resArgs = 3;     // the command refused its arguments

// A command called with its argument texts; returns 0 for success.
using CommandFn = std::function<int(const std::vector<std::u16string>& args)>;

// A typed view of one storage place, or of a procedure or type. An invalid item
// (`Valid()` false) is what failed lookups and out-of-range selections give.
class Item {
 public:
  Kind kind = Kind::none;
  Visibility vis = Visibility::hidden;
  const Type* type = nullptr;  // variables and types
  void* addr = nullptr;        // variables: the storage
  std::shared_ptr<void> keep;  // keeps storage reached through pointers alive
  std::u16string name;         // the last selector ("level", "3", "Start")

  bool Valid() const { return kind != Kind::none; }
  TypeClass Class() const { return type != nullptr ? type->cls : tUndef; }
  bool ReadOnly() const { return vis != Visibility::exported; }
  // The record's qualident for records and pointers (the declared target), else the
  // name of the basic type ("INTEGER", "ARRAY" ...).
  std::u16string TypeName() const;

  // Typed access. A getter of the wrong type class traps (a programming error); a
  // setter returns false when the item is read-only or hidden, or the value does not
  // fit, and traps on the wrong type class.
  bool Bool() const;
  bool BoolSet(bool b);
  char16_t Char() const;  // CHAR and SHORTCHAR
  bool CharSet(char16_t c);
  int64_t Int() const;  // BYTE, SHORTINT, INTEGER, LONGINT
  bool IntSet(int64_t v);
  double Real() const;  // SHORTREAL, REAL
  bool RealSet(double v);
  uint32_t Set() const;
  bool SetSet(uint32_t s);
  std::u16string Str() const;  // character arrays
  bool StrSet(std::u16string_view s);
  Ref Ptr() const;
  bool PtrSet(const Ref& r);

  // Selections. Through a non-nil pointer they reach the record it refers to.
  // Unknown names, nil pointers and indexes out of range give an invalid item.
  Item Field(std::u16string_view fieldName) const;
  std::vector<std::u16string> Fields() const;  // declaration order, base fields first
  std::size_t ArrayLen() const;
  Item ArrayElem(std::size_t i) const;

  // For procedures: calls the command with its arguments; `resUnknown` for other items.
  int Call(const std::vector<std::u16string>& args) const;

 private:
  friend Item Lookup(std::u16string_view path);
  friend Item View(const Ref& r);
  const CommandFn* command = nullptr;
  // The record a selection starts from: the item itself or the target of its pointer.
  bool RecordPart(void*& rec, const Type*& rt, std::shared_ptr<void>& keepAlive) const;
};

// ---- Registration ----

// Declares a module (a module is also declared by registering anything in it).
void ModuleAdd(std::u16string_view module);
bool ModuleKnown(std::u16string_view module);

void VariableAdd(std::u16string_view qualident, void* addr, TypeFn type, Visibility vis);
template <class T>
void Variable(std::u16string_view qualident, T* var, Visibility vis = Visibility::exported) {
  Ruduzedo::Pre(var != nullptr, 20);
  VariableAdd(qualident, var, &TypeOf<T>, vis);
}
// A parameterless command: called with arguments it fails.
void Command(std::u16string_view qualident, std::function<void()> f);
// A command that takes arguments (see Commands.h for their syntax).
void CommandArgs(std::u16string_view qualident, CommandFn f);

// Registers a record type under its qualident:
//   Registry::Record<Log>(u"RuduzedoLog.Log").Field(u"level", &Log::level);
template <class R>
class RecordBuilder {
 public:
  explicit RecordBuilder(Type* t) : t_(t) {}

  template <class M>
  RecordBuilder& Field(std::u16string_view name, M R::*member,
                       Visibility vis = Visibility::exported) {
    t_->fields.push_back(
        Registry::Field{std::u16string(name), vis, &TypeOf<M>,
                        [member](void* r) -> void* { return &(static_cast<R*>(r)->*member); }});
    return *this;
  }
  // The record extends `B`, whose fields come first.
  template <class B>
  RecordBuilder& Extends() {
    static_assert(std::is_base_of_v<B, R>);
    t_->baseType = &typeid(B);
    t_->toBase = [](void* r) -> void* { return static_cast<B*>(static_cast<R*>(r)); };
    return *this;
  }
  // Instances may be created by name (`New`).
  RecordBuilder& Creatable() {
    static_assert(std::is_default_constructible_v<R> && !std::is_abstract_v<R>);
    t_->create = [] { return RefOf(std::make_shared<R>()); };
    return *this;
  }
  // Instances may be created by name, each made by `make` (for records that are built
  // by a creator procedure rather than a default constructor).
  RecordBuilder& Creatable(std::shared_ptr<R> (*make)()) {
    Ruduzedo::Pre(make != nullptr, 20);
    t_->create = [make] { return RefOf(make()); };
    return *this;
  }

 private:
  Type* t_;
};

Type* RecordAdd(std::u16string_view qualident, const std::type_info& t);
template <class R>
RecordBuilder<R> Record(std::u16string_view qualident) {
  return RecordBuilder<R>(RecordAdd(qualident, typeid(R)));
}

// ---- Lookup ----

// A designator path: qualident { "." name | "[" index "]" }. A bare qualident may also
// name a command or a record type. Anything else gives an invalid item.
Item Lookup(std::u16string_view path);
// A view of a record instance as it is (its dynamic type); it and its selections have
// kind `field`.
Item View(const Ref& r);
// A new instance of the record type named by `qualident` ("Module.Type", a trailing
// "^" allowed), or nil when there is no such type or it may not be created.
Ref New(std::u16string_view qualident);

// The time the program was built; every module shares it.
struct BuildTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// The build time of a registered module; false for an unknown module.
bool CompileTime(std::u16string_view module, BuildTime& t);

// Upcast helper for typed clients: the referenced object as a T, or nullptr.
template <class T>
std::shared_ptr<T> Cast(const Ref& r) {
  if (!r) return nullptr;
  void* p = Upcast(r.obj.get(), *r.type, typeid(T));
  return p != nullptr ? std::shared_ptr<T>(r.obj, static_cast<T*>(p)) : nullptr;
}

}  // namespace Registry
