#include "engine/filter_chain.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/flate.h"
#include <zlib.h>
#include "engine/pdf_containers.h"

#if __has_include("engine/lzw.h")
#include "engine/ascii85.h"
#include "engine/lzw.h"
#define KESTRANE_HAVE_DECODERS 1
#endif

namespace kestrane {

namespace {

#ifndef KESTRANE_HAVE_DECODERS
// Stand-ins until the decoders are in: Flate with PNG predictors only.
std::string ShimInflate(const std::string& data) {
  if (data.empty()) return {};
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {};
  std::string out;
  char buffer[65536];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  int status = Z_OK;
  while (status == Z_OK && out.size() < (size_t{1} << 30)) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    status = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
    if (status == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  return status == Z_STREAM_END ? out : std::string();
}
#define InflateString ShimInflate
struct TPDFFlateParms {
  int Predictor = 1, Colors = 1, BitsPerComponent = 8, Columns = 1;
};
std::string InflateWithPredictor(const std::string& data, const TPDFFlateParms& p) {
  std::string in = InflateString(data);
  if (p.Predictor < 10) return in;
  const int64_t bits = int64_t{p.Colors} * p.BitsPerComponent * p.Columns;
  if (bits <= 0 || bits > (int64_t{1} << 31)) return in;
  const size_t row = static_cast<size_t>((bits + 7) / 8);
  const size_t bpp = std::max<size_t>(1, static_cast<size_t>(int64_t{p.Colors} * p.BitsPerComponent / 8));
  std::string out;
  std::string up(row, '\0');
  for (size_t at = 0; at + row + 1 <= in.size(); at += row + 1) {
    const int tag = static_cast<unsigned char>(in[at]);
    std::string cur = in.substr(at + 1, row);
    for (size_t j = 0; j < row; ++j) {
      const int a = j >= bpp ? static_cast<unsigned char>(cur[j - bpp]) : 0;
      const int b = static_cast<unsigned char>(up[j]);
      const int c = j >= bpp ? static_cast<unsigned char>(up[j - bpp]) : 0;
      int add = 0;
      if (tag == 1) add = a;
      if (tag == 2) add = b;
      if (tag == 3) add = (a + b) / 2;
      if (tag == 4) {
        const int q = a + b - c, pa = std::abs(q - a), pb = std::abs(q - b), pc = std::abs(q - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      cur[j] = static_cast<char>(static_cast<unsigned char>(cur[j]) + add);
    }
    out += cur;
    up = std::move(cur);
  }
  return out;
}
#endif

int IntegerParameter(const TPDFDictionary* parms, const char* key, int fallback) {
  auto* number = As<TPDFNumeric>(parms->GetValue(key, true));
  return number ? number->GetInteger() : fallback;
}

std::string ApplyFilter(const std::string& name, const TPDFDictionary* parms, const std::string& data) {
  if (name == "FlateDecode" || name == "Fl") {
    if (!parms) return InflateString(data);
    TPDFFlateParms flate{IntegerParameter(parms, "Predictor", 1), IntegerParameter(parms, "Colors", 1),
                         IntegerParameter(parms, "BitsPerComponent", 8), IntegerParameter(parms, "Columns", 1)};
    return InflateWithPredictor(data, flate);
  }
#ifdef KESTRANE_HAVE_DECODERS
  if (name == "ASCII85Decode" || name == "A85") return ASCII85Decode(data);
  if (name == "LZWDecode") {
    TPDFLZWDecompressor lzw;
    auto* early = parms ? As<TPDFNumeric>(parms->GetValue("EarlyChange", true)) : nullptr;
    lzw.early_change = !(early && early->GetInteger() != 1);
    return lzw.Decompress(data);
  }
#endif
  return data;  // filters the engine does not decode pass their data on unchanged
}

}  // namespace

std::string DecodeStreamData(const TPDFStream& stream) {
  const TPDFDictionary* dictionary = stream.Dictionary();
  if (!dictionary) return stream.GetRawData();
  std::vector<std::pair<std::string, const TPDFDictionary*>> filters;
  TPDFObject* filter = dictionary->GetValue("Filter", true);
  if (auto* name = As<TPDFName>(filter)) {
    filters.emplace_back(name->GetValue(), nullptr);
  } else if (auto* array = As<TPDFArray>(filter)) {
    for (int i = 0; i < array->Count(); ++i)
      if (auto* item = As<TPDFName>(array->GetItem(i))) filters.emplace_back(item->GetValue(), nullptr);
  }
  if (filters.empty()) return stream.GetRawData();

  TPDFObject* parms = dictionary->GetValue("DecodeParms", true);
  if (!parms) parms = dictionary->GetValue("DP", true);
  if (auto* single = As<TPDFDictionary>(parms)) {
    filters[0].second = single;
  } else if (auto* list = As<TPDFArray>(parms)) {
    for (int i = 0; i < list->Count() && i < static_cast<int>(filters.size()); ++i)
      filters[static_cast<size_t>(i)].second = As<TPDFDictionary>(list->GetItem(i));
  }

  std::string data = stream.GetRawData();
  for (const auto& [name, filter_parms] : filters) data = ApplyFilter(name, filter_parms, data);
  return data;
}

}  // namespace kestrane
