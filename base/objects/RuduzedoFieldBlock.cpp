#include "base/objects/RuduzedoFieldBlock.h"

#include "base/core/Trap.h"

namespace RuduzedoObjects {

namespace {

// Room in front of the block for the shared count, which the block's own allocation
// holds too: one allocation per record instead of two.
constexpr std::size_t countRoom = 32;
static_assert(countRoom % alignof(std::max_align_t) == 0);

}  // namespace

// Ends the objects when the last reference goes; the memory goes with the count.
struct FieldBlock::Release {
  void operator()(FieldBlock* b) const { b->~FieldBlock(); }
};

// Places the shared count in the room in front of the block, and frees the whole
// allocation when the count itself goes.
template <class U>
struct FieldBlock::InPlace {
  using value_type = U;
  void* raw;

  explicit InPlace(void* r) : raw(r) {}
  template <class V>
  InPlace(const InPlace<V>& other) : raw(other.raw) {}  // NOLINT: rebinding

  U* allocate(std::size_t n) {
    Ruduzedo::Inv(n * sizeof(U) <= countRoom, 100);
    return static_cast<U*>(raw);
  }
  void deallocate(U*, std::size_t) { ::operator delete(raw); }

  template <class V>
  friend bool operator==(const InPlace& a, const InPlace<V>& b) {
    return a.raw == b.raw;
  }
};

std::shared_ptr<FieldBlock> FieldBlock::Make(Size size) {
  if (size.count == 0) return nullptr;
  void* raw = ::operator new(countRoom + Bytes(size));
  auto* block = ::new (static_cast<std::byte*>(raw) + countRoom) FieldBlock(size);
  return std::shared_ptr<FieldBlock>(block, Release{}, InPlace<FieldBlock>(raw));
}

FieldBlock::~FieldBlock() {
  for (std::size_t i = made_; i-- > 0;) {
    reinterpret_cast<Object*>(Objects() + Offsets()[i])->~Object();
  }
}

}  // namespace RuduzedoObjects
