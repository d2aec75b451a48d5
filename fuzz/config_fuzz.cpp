// The configuration-file reader on arbitrary bytes, through a host file service that
// holds just the one file. Checked besides "no trap": what a read stores keeps within
// the key and value capacities, a second read of the same file stores the same, and
// `Val` finds the first entry of every key.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/core/RuduzedoFiles.h"
#include "host/VexohostFiles.h"
#include "std/RudorovFiles.h"

namespace {

// Traps on a failed check, so the fuzzer records it as a finding just like a crash.
void Require(bool ok) {
  if (!ok) __builtin_trap();
}

// The one file "Config.txt", readable only.
class OneFile : public VexohostFiles::Factory {
 public:
  // A view of the shared in-memory file; Close and Flush do nothing, so the content stays in place
  // for the second read below.
  class Opened : public VexohostFiles::File {
   public:
    explicit Opened(std::shared_ptr<RuduzedoFiles::MemFile> m) : mem_(std::move(m)) {}
    int Len() const override { return mem_->Len(); }
    std::shared_ptr<RuduzedoFiles::Reader> RdNew() override { return mem_->RdNew(); }
    std::shared_ptr<RuduzedoFiles::Writer> WrNew() override { return mem_->WrNew(); }
    void Close() override {}
    void Flush() override {}

   private:
    std::shared_ptr<RuduzedoFiles::MemFile> mem_;
  };

  std::shared_ptr<RuduzedoFiles::MemFile> content;

  VexohostFiles::FilePtr Temp() override { return nullptr; }
  void Delete(std::u16string_view) override {}
  VexohostFiles::DirInfoPtr DirList(std::u16string_view) override { return nullptr; }
  bool FileExists(std::u16string_view name) override { return name == u"Config.txt"; }
  VexohostFiles::FileInfoPtr FileList(std::u16string_view) override { return nullptr; }
  VexohostFiles::FilePtr FileNew(std::u16string_view) override { return nullptr; }
  // Only a shared open of "Config.txt" succeeds; every other name or mode gets null.
  VexohostFiles::FilePtr FileOpen(std::u16string_view name, bool shared) override {
    if (name != u"Config.txt" || !shared) return nullptr;
    return std::make_shared<Opened>(content);
  }
  void Rename(std::u16string_view, std::u16string_view, std::u16string_view) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Runs once per process: it initialises the files module and installs this factory as the host
  // file service, which every later input reuses.
  static const std::shared_ptr<OneFile> files = [] {
    RuduzedoFiles::Init();
    auto f = std::make_shared<OneFile>();
    VexohostFiles::Set(f);
    return f;
  }();
  // A fresh memory file for each input, so no bytes from an earlier input stay in it.
  files->content = RuduzedoFiles::MemFileNew();
  auto wr = files->content->WrNew();
  for (std::size_t i = 0; i < size; ++i) wr->Write(data[i]);

  RudorovFiles::Config c;
  RudorovFiles::ReadResult res = c.Read(u"Config.txt");
  // The factory always reports "Config.txt" as present, so a notOpened result counts as a finding.
  Require(res != RudorovFiles::ReadResult::notOpened);
  if (res == RudorovFiles::ReadResult::tooLong) {
    Require(c.Len() == 0);
    return 0;
  }
  const int n = c.Len();
  // Every stored entry must come from at least one byte of input, so the count cannot exceed
  // `size`.
  Require(n >= 0 && n <= static_cast<int>(size));
  for (int i = 0; i < n; ++i) {
    const std::u16string& k = c.key[static_cast<std::size_t>(i)];
    Require(!k.empty() && k.size() <= RudorovFiles::keyMaxLen);
    Require(c.val[static_cast<std::size_t>(i)].size() <= RudorovFiles::valMaxLen);
    // Finds the key's first index; the loop stops at `i` at the latest, because `key[i]` equals
    // `k`.
    std::size_t first = 0;
    while (c.key[first] != k) ++first;
    Require(c.Val(k) == c.val[first]);
  }
  // The copy already holds the same entries, so an equal count also checks that reading again
  // replaces them rather than appending.
  RudorovFiles::Config again = c;
  Require(again.Read(u"Config.txt") == res && again.Len() == n);
  for (int i = 0; i < n; ++i) {
    Require(again.key[static_cast<std::size_t>(i)] == c.key[static_cast<std::size_t>(i)]);
    Require(again.val[static_cast<std::size_t>(i)] == c.val[static_cast<std::size_t>(i)]);
  }
  return 0;
}
