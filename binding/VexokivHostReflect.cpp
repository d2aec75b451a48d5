/*
 * Adapts platform registry items to the host reflection interface. Factory hands out views:
 * ObjectGet looks a reference up with Registry::View and wraps it. Each view forwards its reads
 * and writes to the Registry::Item it holds, and wraps element and field lookups the same way.
 * Wrap is the one place that turns an invalid item into nullptr, so callers test the returned
 * pointer, not Valid. New and Upcast pass references straight to the registry.
 */
#include "binding/VexokivHostReflect.h"

#include <utility>

namespace VexokivHostReflect {

namespace {

class Object : public VexohostReflect::Object {
 public:
  explicit Object(Registry::Item it) : it_(std::move(it)) {}

  VexohostReflect::ObjectPtr ArrayElem(int i) override {
    // A negative index gets nullptr here, before the cast to size_t would turn it into a huge
    // index.
    if (i < 0) return nullptr;
    return Wrap(it_.ArrayElem(static_cast<std::size_t>(i)));
  }
  int ArrayLen() override { return static_cast<int>(it_.ArrayLen()); }
  bool Bool() override { return it_.Bool(); }
  bool BoolSet(bool b) override { return it_.BoolSet(b); }
  char16_t Char() override { return it_.Char(); }
  bool CharSet(char16_t c) override { return it_.CharSet(c); }
  VexohostReflect::ObjectPtr Field(std::u16string_view name) override {
    return Wrap(it_.Field(name));
  }
  std::vector<std::u16string> Fields() override { return it_.Fields(); }
  int32_t Int() override {
    // Passes TypeGuard the condition that the item is not a LONGINT, whose 64-bit value the 32-bit
    // result could not hold; Long reads those.
    Ruduzedo::TypeGuard(it_.Class() != Registry::tLongint);
    return static_cast<int32_t>(it_.Int());
  }
  bool IntSet(int32_t i) override { return it_.IntSet(i); }
  int64_t Long() override { return it_.Int(); }
  bool LongSet(int64_t l) override { return it_.IntSet(l); }
  void Name(std::u16string& name) override { name = it_.name; }
  VexohostReflect::Ref Ptr() override { return it_.Ptr(); }
  bool PtrSet(const VexohostReflect::Ref& p) override { return it_.PtrSet(p); }
  bool ReadOnly() override { return it_.ReadOnly(); }
  double Real() override { return it_.Real(); }
  bool RealSet(double r) override { return it_.RealSet(r); }
  uint32_t Set() override { return it_.Set(); }
  bool SetSet(uint32_t s) override { return it_.SetSet(s); }
  bool Str(std::u16string& s) override {
    // Text access is only for arrays of CHAR or SHORTCHAR; for any other item the output is left
    // untouched and false comes back.
    if (!IsCharArray()) return false;
    s = it_.Str();
    return true;
  }
  bool StrSet(std::u16string_view s) override { return IsCharArray() && it_.StrSet(s); }
  int Type() override { return it_.Class(); }
  void TypeName(std::u16string& name) override { name = it_.TypeName(); }
  bool Valid() override { return it_.Valid(); }

  static VexohostReflect::ObjectPtr Wrap(Registry::Item it) {
    if (!it.Valid()) return nullptr;
    return std::make_shared<Object>(std::move(it));
  }

 private:
  bool IsCharArray() const {
    // The element type is reached through a function pointer, which is tested for null before it
    // is called.
    if (it_.Class() != Registry::tArray || it_.type->elem == nullptr) return false;
    Registry::TypeClass e = it_.type->elem()->cls;
    return e == Registry::tChar || e == Registry::tShortchar;
  }

  Registry::Item it_;
};

class Factory : public VexohostReflect::Factory {
 public:
  void CompileDate(std::u16string_view moduleName, RuduzedoDates::Stamp& stamp) override {
    Registry::BuildTime t;
    // Cleared first, so a module without a recorded build time yields an empty stamp; a build time
    // has no milliseconds, hence the 0.
    stamp.Clear();
    if (!Registry::CompileTime(moduleName, t)) return;
    stamp = RuduzedoDates::Stamp{t.year, t.month, t.day, t.hour, t.minute, t.second, 0};
  }
  VexohostReflect::Ref New(std::u16string_view typeName) override {
    return Registry::New(typeName);
  }
  VexohostReflect::ObjectPtr ObjectGet(const VexohostReflect::Ref& obj) override {
    return Object::Wrap(Registry::View(obj));
  }
  void* Upcast(const VexohostReflect::Ref& r, const std::type_info& to) override {
    // An empty reference is answered with nullptr without asking the registry.
    if (!r) return nullptr;
    return Registry::Upcast(r.obj.get(), *r.type, to);
  }
};

}  // namespace

VexohostReflect::FactoryPtr New() { return std::make_shared<Factory>(); }

VexohostReflect::ObjectPtr ObjectOf(const Registry::Item& item) { return Object::Wrap(item); }

}  // namespace VexokivHostReflect
