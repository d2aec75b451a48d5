#pragma once
// A host file over a memory file, counting the closes.

#include <memory>
#include <string>

#include "base/core/RuduzedoFiles.h"
#include "host/VexohostFiles.h"

struct MemHostFile : VexohostFiles::File {
  std::shared_ptr<RuduzedoFiles::MemFile> mem = RuduzedoFiles::MemFileNew();
  int closed = 0;
  bool open = true;  // not closed yet
  int Len() const override { return mem->Len(); }
  std::shared_ptr<RuduzedoFiles::Reader> RdNew() override { return mem->RdNew(); }
  std::shared_ptr<RuduzedoFiles::Writer> WrNew() override { return mem->WrNew(); }
  void Close() override {
    ++closed;
    open = false;
  }
  void Flush() override {}
  // The bytes written so far.
  std::string Text() const {
    std::string s;
    auto rd = mem->RdNew();
    for (int i = 0; i < mem->Len(); ++i) s.push_back(static_cast<char>(rd->Read()));
    return s;
  }
};
