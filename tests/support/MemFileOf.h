/*
 * Builds a new memory file and writes all the given bytes into it as one block from position 0.
 */
#pragma once
// A memory file holding the given bytes.

#include <memory>
#include <span>
#include <string_view>

#include "base/core/RuduzedoFiles.h"

inline std::shared_ptr<RuduzedoFiles::MemFile> MemFileOf(std::string_view bytes) {
  auto f = RuduzedoFiles::MemFileNew();
  auto wr = f->WrNew();
  std::span<const RuduzedoFiles::Byte> span(
      reinterpret_cast<const RuduzedoFiles::Byte*>(bytes.data()), bytes.size());
  wr->WriteBlock(span, 0, static_cast<int>(span.size()));
  return f;
}
