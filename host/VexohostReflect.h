#pragma once
// Run-time reflection as a host service: views of program objects and their fields,
// typed get and put, creation of records by type name and build times of modules.
// The binding implements it over the platform's module registry.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "base/core/Ref.h"
#include "base/core/RuduzedoDates.h"

namespace VexohostReflect {

// Type codes of `Object::Type`.
constexpr int typBoolean = 1, typShortchar = 2, typChar = 3, typByte = 4, typShortint = 5,
              typInteger = 6, typLongint = 7, typShortreal = 8, typReal = 9, typSet = 10,
              typArray = 11, typRecord = 12, typPointer = 13;

// A reference to a record instance of any type (the host's "any pointer"); the same
// reference the platform's module registry uses.
using Ruduzedo::Ref;
using Ruduzedo::RefOf;

class Object;
using ObjectPtr = std::shared_ptr<Object>;
using ObjArr = std::vector<ObjectPtr>;

// A view of one program object or field. Getters of another type class trap; setters
// return false (and change nothing) for read-only items or values that do not fit.
class Object {
 public:
  virtual ~Object() = default;
  virtual ObjectPtr ArrayElem(int i) = 0;  // nil when out of range
  virtual int ArrayLen() = 0;
  virtual bool Bool() = 0;
  virtual bool BoolSet(bool b) = 0;
  virtual char16_t Char() = 0;
  virtual bool CharSet(char16_t c) = 0;
  virtual ObjectPtr Field(std::u16string_view name) = 0;  // nil when there is none
  virtual std::vector<std::u16string> Fields() = 0;       // declaration order
  virtual int32_t Int() = 0;                              // BYTE, SHORTINT, INTEGER
  virtual bool IntSet(int32_t i) = 0;
  virtual int64_t Long() = 0;  // any integer class
  virtual bool LongSet(int64_t l) = 0;
  virtual void Name(std::u16string& name) = 0;
  virtual Ref Ptr() = 0;
  virtual bool PtrSet(const Ref& p) = 0;
  virtual bool ReadOnly() = 0;
  virtual double Real() = 0;
  virtual bool RealSet(double r) = 0;
  virtual uint32_t Set() = 0;
  virtual bool SetSet(uint32_t s) = 0;
  virtual bool Str(std::u16string& s) = 0;  // false when not a character array
  virtual bool StrSet(std::u16string_view s) = 0;
  virtual int Type() = 0;
  virtual void TypeName(std::u16string& name) = 0;
  virtual bool Valid() = 0;
};

class Factory {
 public:
  virtual ~Factory() = default;
  // Resets every exported (writable) field of the record to its zero value: false,
  // 0X, 0, {}, nil, the empty text; nested records and arrays field by field.
  virtual void ClearFields(const ObjectPtr& obj);
  // The build time of a named program unit; a cleared stamp when it is unknown.
  virtual void CompileDate(std::u16string_view moduleName, RuduzedoDates::Stamp& stamp) = 0;
  // A new instance of the record type named by the qualident; nil when there is no
  // such type or it may not be instantiated. Pre: not empty (20).
  virtual Ref New(std::u16string_view typeName) = 0;
  // A view of a record instance (nil for nil).
  virtual ObjectPtr ObjectGet(const Ref& obj) = 0;
  // The address of the `to` part of the referenced object, or nullptr when it is not a
  // `to`; used by `Cast`.
  virtual void* Upcast(const Ref& r, const std::type_info& to) = 0;
};
using FactoryPtr = std::shared_ptr<Factory>;

extern FactoryPtr factory;
void Set(FactoryPtr f);

// The referenced object as a T, or nil when it is nil, not a T, or no factory is installed.
template <class T>
std::shared_ptr<T> Cast(const Ref& r) {
  if (!r || !factory) return nullptr;
  void* p = factory->Upcast(r, typeid(T));
  return p != nullptr ? std::shared_ptr<T>(r.obj, static_cast<T*>(p)) : nullptr;
}

}  // namespace VexohostReflect
