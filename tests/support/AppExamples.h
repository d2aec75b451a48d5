#pragma once
// The packed example calculations, read with the object reader and imported into an
// object manager as the servlet does.

#include <cstddef>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>

#include "app/AppTypes.h"
#include "base/core/RuduzedoFiles.h"
#include "std/RudorovObjects.h"

// The objects of the example file `file`, read with `rd`; `size` gets the file's size.
inline AppTypes::ComplexArr ReadExample(const std::string& file, RudorovObjects::ObjReader& rd,
                                        std::size_t* size = nullptr) {
  std::ifstream in(std::string(PRAXORIA_SOURCE_DIR) + "/app/resources/App/Beispiele/" + file,
                   std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (size) *size = bytes.size();
  auto mem = RuduzedoFiles::MemFileNew();
  std::span<const RuduzedoFiles::Byte> span(
      reinterpret_cast<const RuduzedoFiles::Byte*>(bytes.data()), bytes.size());
  mem->WrNew()->WriteBlock(span, 0, static_cast<int>(span.size()));
  rd.ConnectTo(mem);
  return rd.ReadAll();
}

// The last calculation among `objs` once they are imported into `om`; nil for none.
inline std::shared_ptr<AppTypes::Kalkulation> ImportCalc(const AppTypes::OmPtr& om,
                                                         const AppTypes::ComplexArr& objs) {
  std::shared_ptr<AppTypes::Kalkulation> k;
  if (objs.empty()) return k;
  for (const auto& o : om->ArrCopyAdd(objs)) {
    if (auto c = std::dynamic_pointer_cast<AppTypes::Kalkulation>(o)) k = c;
  }
  return k;
}

// The calculation of the example file `file` imported into `om`, as the servlet does.
inline std::shared_ptr<AppTypes::Kalkulation> LoadExample(const AppTypes::OmPtr& om,
                                                          const std::string& file) {
  RudorovObjects::ObjReader rd;
  return ImportCalc(om, ReadExample(file, rd));
}
