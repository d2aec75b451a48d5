#pragma once
// The simple field objects of one record in one allocation. A record of forty amounts
// would otherwise make forty allocations, each with a count of its own; here the
// fields share the block's count, live as long as any of them is referred to, and are
// made and freed together.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "base/objects/RuduzedoObjects.h"

namespace RuduzedoObjects {

class FieldBlock {
 public:
  // What a block needs for the fields of one record: bytes and objects.
  struct Size {
    uint32_t bytes = 0;
    uint32_t count = 0;

    template <class T>
    void Add() {
      bytes = static_cast<uint32_t>(Aligned(bytes, alignof(T)) + sizeof(T));
      ++count;
    }
  };

  // A block with room for `size`; none when the size is empty.
  static std::shared_ptr<FieldBlock> Make(Size size);

  FieldBlock(const FieldBlock&) = delete;
  FieldBlock& operator=(const FieldBlock&) = delete;

  // A new, cleared T in `block`, or none when it has no room left. Pre: T's `New`
  // makes a default, cleared T, as every simple type's does.
  template <class T>
  static std::shared_ptr<T> New(const std::shared_ptr<FieldBlock>& block) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    static_assert(std::derived_from<T, Object>);
    FieldBlock& b = *block;
    const std::size_t at = Aligned(b.used_, alignof(T));
    if (b.made_ == b.size_.count || at + sizeof(T) > b.size_.bytes) return nullptr;
    T* obj = ::new (b.Objects() + at) T();
    // The destructor is reached through the object's base, wherever that lies in T.
    const auto* base = static_cast<const Object*>(obj);
    b.Offsets()[b.made_++] =
        static_cast<uint32_t>(reinterpret_cast<const std::byte*>(base) - b.Objects());
    b.used_ = static_cast<uint32_t>(at + sizeof(T));
    obj->Clear();
    return std::shared_ptr<T>(block, obj);  // shares the block's count
  }

 private:
  explicit FieldBlock(Size size) : size_(size) {}
  ~FieldBlock();

  static constexpr std::size_t Aligned(std::size_t n, std::size_t align) {
    return (n + align - 1) / align * align;
  }
  // The objects follow the block itself, their offsets follow the objects.
  static constexpr std::size_t HeadBytes() {
    return Aligned(sizeof(FieldBlock), alignof(std::max_align_t));
  }
  static std::size_t Bytes(Size size) {
    return HeadBytes() + Aligned(size.bytes, alignof(uint32_t)) + size.count * sizeof(uint32_t);
  }
  std::byte* Objects() { return reinterpret_cast<std::byte*>(this) + HeadBytes(); }
  uint32_t* Offsets() {
    return reinterpret_cast<uint32_t*>(Objects() + Aligned(size_.bytes, alignof(uint32_t)));
  }

  struct Release;
  template <class U>
  struct InPlace;

  Size size_;
  uint32_t used_ = 0;  // bytes of the objects made so far
  uint32_t made_ = 0;  // objects made so far
};

}  // namespace RuduzedoObjects
