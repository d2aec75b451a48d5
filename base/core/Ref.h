#pragma once
// A reference to a record instance of any type: the most-derived object and its dynamic
// type (an "any pointer"). Empty `obj` is nil. The module registry and the host's
// reflection service hand the same references back and forth.

#include <memory>
#include <type_traits>
#include <typeinfo>

namespace Ruduzedo {

struct Ref {
  std::shared_ptr<void> obj;
  const std::type_info* type = nullptr;
  explicit operator bool() const { return obj != nullptr; }
};

template <class T>
Ref RefOf(const std::shared_ptr<T>& p) {
  if (!p) return {};
  if constexpr (std::is_polymorphic_v<T>) {
    return Ref{std::shared_ptr<void>(p, dynamic_cast<void*>(p.get())), &typeid(*p)};
  } else {
    return Ref{std::shared_ptr<void>(p, static_cast<void*>(p.get())), &typeid(T)};
  }
}

}  // namespace Ruduzedo
