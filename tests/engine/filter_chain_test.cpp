// The stream filter chain: which filters a dictionary names, which parameters each one gets,
// and what passes through undecoded.
#include "engine/filter_chain.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/pdf_containers.h"
#include "engine/pdf_structure.h"

namespace kestrane {
namespace {

std::string Deflate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
           static_cast<uLong>(data.size()));
  out.resize(size);
  return out;
}

// ASCII85 with the "~>" end mark; a group of four zero bytes is written as "z".
std::string Ascii85(const std::string& data) {
  std::string out;
  for (size_t i = 0; i < data.size(); i += 4) {
    const size_t n = std::min<size_t>(4, data.size() - i);
    uint32_t value = 0;
    for (size_t k = 0; k < 4; ++k) value = value * 256 + (k < n ? static_cast<unsigned char>(data[i + k]) : 0);
    if (n == 4 && value == 0) {
      out += 'z';
      continue;
    }
    char digits[5];
    for (int k = 4; k >= 0; --k, value /= 85) digits[k] = static_cast<char>('!' + value % 85);
    out.append(digits, n + 1);
  }
  return out + "~>";
}

// LZW codes of single bytes, most significant bit first: after the clear code each byte is one
// code, and the code width grows when the entry just made is 511 (510 with early change).
std::string LzwOfLiterals(const std::string& text, bool early_change) {
  std::vector<int> codes{256};
  for (char c : text) codes.push_back(static_cast<unsigned char>(c));
  codes.push_back(257);
  std::string out;
  uint64_t bits = 0;
  int count = 0, width = 9, next_entry = 258;
  for (size_t i = 0; i < codes.size(); ++i) {
    bits = (bits << width) | static_cast<uint64_t>(codes[i]);
    count += width;
    while (count >= 8) out.push_back(static_cast<char>(bits >> (count -= 8)));
    // Every byte code after the first defines an entry.
    if (i >= 2 && i + 1 < codes.size()) {
      if (next_entry >= (1 << width) - (early_change ? 2 : 1) && width < 12) ++width;
      ++next_entry;
    }
  }
  if (count > 0) out.push_back(static_cast<char>(bits << (8 - count)));
  return out;
}

// Rows of `columns` bytes, each behind PNG filter type 2 (the byte above subtracted).
std::string PngUpRows(const std::string& data, size_t columns) {
  std::string out;
  for (size_t row = 0; row < data.size(); row += columns) {
    out.push_back(2);
    for (size_t k = 0; k < columns; ++k) {
      const int above = row == 0 ? 0 : static_cast<unsigned char>(data[row - columns + k]);
      out.push_back(static_cast<char>(static_cast<unsigned char>(data[row + k]) - above));
    }
  }
  return out;
}

TEST(FilterChain, FiltersAndTheirParameters) {
  const std::string text = "ABCDEFGHIJKLMNOPQRST";
  const std::string rows5 = PngUpRows(text, 5), rows4 = PngUpRows(text, 4);
  ASSERT_EQ(Ascii85(text).size(), 27u);  // three rows of 9
  // 300 byte codes take the table past the point where the code width grows.
  std::string long_text;
  for (int i = 0; i < 300; ++i) long_text.push_back(static_cast<char>('a' + i % 26));
  const std::string lzw_early = LzwOfLiterals(long_text, true), lzw_late = LzwOfLiterals(long_text, false);
  ASSERT_NE(lzw_early, lzw_late);

  struct Case {
    const char* name;
    std::string dictionary;
    std::string stored;
    std::string decoded;
  };
  const Case cases[] = {
      {"no filter: parameters change nothing", "<< /DecodeParms << /Predictor 12 /Columns 5 >> >>", rows5, rows5},
      {"flate", "<< /Filter /FlateDecode >>", Deflate(text), text},
      {"ascii85 then flate", "<< /Filter [ /ASCII85Decode /FlateDecode ] >>", Ascii85(Deflate(text)), text},
      {"abbreviations", "<< /Filter [ /A85 /Fl ] >>", Ascii85(Deflate(text)), text},
      {"predictor under /DP", "<< /Filter /Fl /DP << /Predictor 12 /Columns 5 >> >>", Deflate(rows5), text},
      {"/DecodeParms before /DP", "<< /Filter /Fl /DecodeParms << /Predictor 12 /Columns 5 >> /DP << /Columns 4 >> >>",
       Deflate(rows5), text},
      {"one dictionary belongs to the first filter only",
       "<< /Filter [ /ASCII85Decode /FlateDecode ] /DecodeParms << /Predictor 12 /Columns 5 >> >>",
       Ascii85(Deflate(rows5)), rows5},
      {"[null <<...>>] gives the second filter its parameters",
       "<< /Filter [ /A85 /Fl ] /DecodeParms [ null << /Predictor 12 /Columns 4 >> ] >>", Ascii85(Deflate(rows4)), text},
      {"a parameter array shorter than the filters", "<< /Filter [ /Fl /A85 ] /DecodeParms [ << /Predictor 12 /Columns 9 >> ] >>",
       Deflate(PngUpRows(Ascii85(text), 9)), text},
      {"lzw: early change by default", "<< /Filter /LZWDecode >>", lzw_early, long_text},
      {"lzw: /EarlyChange 1", "<< /Filter /LZWDecode /DecodeParms << /EarlyChange 1 >> >>", lzw_early, long_text},
      {"lzw: /EarlyChange not a number", "<< /Filter /LZWDecode /DecodeParms << /EarlyChange /No >> >>", lzw_early,
       long_text},
      {"lzw: /EarlyChange 0", "<< /Filter /LZWDecode /DecodeParms << /EarlyChange 0 >> >>", lzw_late, long_text},
      {"lzw: /EarlyChange 2", "<< /Filter /LZWDecode /DecodeParms << /EarlyChange 2 >> >>", lzw_late, long_text},
      {"names are case-sensitive", "<< /Filter /flatedecode >>", Deflate(text), Deflate(text)},
      {"other filters pass through", "<< /Filter [ /DCTDecode /LZW /RunLengthDecode ] >>", "\xFF\xD8raw", "\xFF\xD8raw"},
      {"flate of still-encoded data fails to nothing", "<< /Filter [ /ASCIIHexDecode /FlateDecode ] >>",
       "78 9C 4B 04 00 00 62 00 62", ""},
      {"items other than names are skipped", "<< /Filter [ 12 /FlateDecode (A85) ] >>", Deflate(text), text},
  };
  for (const Case& c : cases) {
    TPDFStructure store;
    auto* dictionary = As<TPDFDictionary>(store.ParseObject(c.dictionary));
    ASSERT_NE(dictionary, nullptr) << c.name;
    TPDFStream* stream = store.NewStream(c.stored);
    stream->SetDictionary(dictionary);
    EXPECT_EQ(stream->GetDecodedData(), c.decoded) << c.name;
    EXPECT_EQ(stream->GetRawData(), c.stored) << c.name;  // decoding works on a copy
  }
}

}  // namespace
}  // namespace kestrane
