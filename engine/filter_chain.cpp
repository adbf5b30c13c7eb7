/*
 * Decodes a stream's data by applying its /Filter names in order. DecodeStreamData collects the
 * names, pairs each with its parameter dictionary from /DecodeParms or /DP, then passes the data
 * through ApplyFilter once per name. Every step is limited to the same output cap.
 */
#include "engine/filter_chain.h"

#include <utility>
#include <vector>

#include "codecs/ascii85.h"
#include "codecs/flate.h"
#include "codecs/lzw.h"
#include "engine/pdf_containers.h"

namespace kestrane {

namespace {

int IntegerParameter(const TPDFDictionary* parms, const char* key, int fallback) {
  auto* number = As<TPDFNumeric>(parms->GetValue(key, true));
  // A missing or non-numeric entry gives the fallback.
  return number ? number->GetInteger() : fallback;
}

std::string ApplyFilter(const std::string& name, const TPDFDictionary* parms, const std::string& data,
                        int64_t max_output) {
  if (name == "FlateDecode" || name == "Fl") {
    if (!parms) return InflateString(data, max_output);
    // The defaults Predictor 1, Colors 1, BitsPerComponent 8 and Columns 1 apply to each entry the
    // dictionary lacks.
    TPDFFlateParms flate{IntegerParameter(parms, "Predictor", 1), IntegerParameter(parms, "Colors", 1),
                         IntegerParameter(parms, "BitsPerComponent", 8), IntegerParameter(parms, "Columns", 1)};
    return InflateWithPredictor(data, flate, max_output);
  }
  if (name == "ASCII85Decode" || name == "A85") {
    std::string decoded = ASCII85Decode(data);
    // ASCII85 output is decoded in full and only then cut to max_output.
    if (static_cast<int64_t>(decoded.size()) > max_output) decoded.resize(static_cast<size_t>(max_output));
    return decoded;
  }
  if (name == "LZWDecode") {
    TPDFLZWDecompressor lzw;
    auto* early = parms ? As<TPDFNumeric>(parms->GetValue("EarlyChange", true)) : nullptr;
    // Early change is on when /EarlyChange is absent or 1, and off for any other number, such as
    // 0.
    lzw.early_change = !(early && early->GetInteger() != 1);
    return lzw.Decompress(data, max_output);
  }
  return data;  // filters the engine does not decode pass their data on unchanged
}

}  // namespace

std::string DecodeStreamData(const TPDFStream& stream, int64_t max_output) {
  max_output = EffectiveDecodeCap(max_output);
  const TPDFDictionary* dictionary = stream.Dictionary();
  if (!dictionary) return stream.GetRawData();
  std::vector<std::pair<std::string, const TPDFDictionary*>> filters;
  TPDFObject* filter = dictionary->GetValue("Filter", true);
  if (auto* name = As<TPDFName>(filter)) {
    filters.emplace_back(name->GetValue(), nullptr);
  } else if (auto* array = As<TPDFArray>(filter)) {
    // Array items that are not names are skipped.
    for (int i = 0; i < array->Count(); ++i)
      if (auto* item = As<TPDFName>(array->GetItem(i))) filters.emplace_back(item->GetValue(), nullptr);
  }
  // With no usable filter name, the raw data is returned without the cap being applied.
  if (filters.empty()) return stream.GetRawData();

  TPDFObject* parms = dictionary->GetValue("DecodeParms", true);
  if (!parms) parms = dictionary->GetValue("DP", true);
  // A single dictionary belongs to the first filter only; the filters after it get none.
  if (auto* single = As<TPDFDictionary>(parms)) {
    filters[0].second = single;
  } else if (auto* list = As<TPDFArray>(parms)) {
    // Array entries pair with filters by index. Extra entries are ignored, and entries that are
    // not dictionaries leave that filter without parameters.
    for (int i = 0; i < list->Count() && i < static_cast<int>(filters.size()); ++i)
      filters[static_cast<size_t>(i)].second = As<TPDFDictionary>(list->GetItem(i));
  }

  std::string data = stream.GetRawData();
  // Each filter's output feeds the next, so an empty result from one step reaches every later
  // step.
  for (const auto& [name, filter_parms] : filters) data = ApplyFilter(name, filter_parms, data, max_output);
  return data;
}

}  // namespace kestrane
