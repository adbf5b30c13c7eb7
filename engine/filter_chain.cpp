#include "engine/filter_chain.h"

#include "engine/flate.h"
#include "engine/pdf_containers.h"

namespace kestrane {

std::string DecodeStreamData(const TPDFStream& stream) {
  TPDFObject* filter = stream.Dictionary() ? stream.Dictionary()->GetValue("Filter", true) : nullptr;
  if (!filter) return stream.GetRawData();
  auto* name = As<TPDFName>(filter);
  if (name && name->GetValue() == "FlateDecode") return InflateString(stream.GetRawData());
  return {};
}

}  // namespace kestrane
