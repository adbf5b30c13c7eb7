#include "codecs/ascii85.h"

#include <cstdint>

namespace kestrane {

namespace {

// The value of five digits (each 0 to 84) without overflow: at most 85^5 - 1 < 2^33.
uint64_t GroupValue(const char* digits) {
  uint64_t value = 0;
  for (int i = 0; i < 5; ++i) value = value * 85 + static_cast<uint8_t>(digits[i] - '!');
  return value;
}

void AppendWord(std::string& out, uint64_t value, int count) {
  for (int i = 0; i < count; ++i) out.push_back(static_cast<char>((value >> (24 - 8 * i)) & 0xFF));
}

}  // namespace

std::string ASCII85Decode(const std::string& data) {
  // Keep the alphabet and "~", expand "z" wherever it stands; drop every other byte.
  std::string text;
  text.reserve(data.size());
  for (const char ch : data) {
    const auto b = static_cast<uint8_t>(ch);
    if (b >= '!' && b <= 'u')
      text.push_back(ch);
    else if (b == 'z')
      text.append("!!!!!");
    else if (b == '~')
      text.push_back(ch);
  }
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "~>") != 0) return {};
  text.resize(text.size() - 2);  // an earlier "~" or ">" is an ordinary digit

  std::string out;
  out.reserve(text.size() / 5 * 4 + 4);
  const size_t whole = text.size() / 5 * 5;
  for (size_t i = 0; i < whole; i += 5) {
    const uint64_t value = GroupValue(text.data() + i);
    AppendWord(out, value > 0xFFFFFFFFu ? 0 : value, 4);
  }
  const size_t left = text.size() - whole;
  if (left >= 2) {
    char group[5] = {'u', 'u', 'u', 'u', 'u'};
    for (size_t k = 0; k < left; ++k) group[k] = text[whole + k];
    const uint64_t value = GroupValue(group);
    AppendWord(out, value >= 0xFFFFFFFFu ? 0 : value, static_cast<int>(left - 1));
  }
  return out;
}

}  // namespace kestrane
