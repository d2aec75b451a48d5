#pragma once
// An element that writes "[idPrefix]" and a line break, to show where and under which
// prefix it ran; `during` runs after that, while the page is being written.

#include <functional>
#include <memory>
#include <string_view>

#include "base/web/RuduzedoWebElements.h"

struct Probe : RuduzedoWebElements::Element {
  std::function<void()> during;
  void Write(RuduzedoWebElements::Param& p, std::u16string_view idPrefix) override {
    if (skipWrite) return;
    p.f.WriteStr(u"[");
    p.f.WriteStr(idPrefix);
    p.f.WriteStr(u"]");
    p.f.WriteLn();
    if (during) during();
  }
};

inline std::shared_ptr<Probe> ProbeNew() { return std::make_shared<Probe>(); }
