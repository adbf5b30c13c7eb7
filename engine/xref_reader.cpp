/*
 * TPDFXRefReader walks the cross-reference sections of a source string it holds by reference, so
 * the string must outlive the reader. FindStartXRef gives the first offset; ReadSection follows
 * /Prev from it, and ReadOneSection sniffs the bytes at each offset to choose ReadXRefTable or
 * ReadXRefStream. Both report entries through Entry and trailers as text through on_trailer.
 * visited_ stops a section being read twice and nesting_ bounds /XRefStm recursion; parsed objects
 * live in a local TPDFStructure that dies with each call.
 */
#include "engine/xref_reader.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/filter_chain.h"
#include "engine/pdf_parser.h"
#include "engine/pdf_structure.h"

namespace kestrane {

namespace {

constexpr int64_t kTrailerWindow = 65536;
constexpr int64_t kStreamDictionaryWindow = 20480;
// Hybrid tables naming further hybrid tables through /XRefStm are followed this deep.
constexpr int kMaxStreamNesting = 8;

bool IsBlank(char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A run of decimal digits as a number; `fallback` for an empty or overlong run.
int64_t DigitsValue(const std::string& text, size_t from, size_t count, int64_t fallback) {
  if (from >= text.size()) return fallback;
  count = std::min(count, text.size() - from);
  int64_t value = 0;
  size_t used = 0;
  for (size_t i = from; i < from + count; ++i) {
    if (!IsDigit(text[i])) return fallback;
    // At most 15 digits, so the value stays below 10^15 and cannot overflow; "0000000017" gives
    // 17.
    if (++used > 15) return fallback;
    value = value * 10 + (text[i] - '0');
  }
  return used ? value : fallback;
}

int64_t Rounded(TPDFObject* value, int64_t fallback) {
  auto* number = As<TPDFNumeric>(value);
  return number ? number->GetInteger() : fallback;
}

}  // namespace

std::string TPDFXRefReader::ReadRange(int64_t offset, int64_t count) const {
  const int64_t size = static_cast<int64_t>(source_.size());
  // A negative offset is moved to 0 without shortening count: (-5, 10) gives bytes 0 to 9.
  if (offset < 0) offset = 0;
  if (offset >= size || count <= 0) return {};
  count = std::min(count, size - offset);
  return source_.substr(static_cast<size_t>(offset), static_cast<size_t>(count));
}

// Only the digits directly before the last %%EOF count, after skipping blanks, up to 5000 bytes
// back: "startxref\n1234\n%%EOF" gives 1234. The word startxref itself is not checked.
int64_t TPDFXRefReader::FindStartXRef() const {
  const int64_t size = static_cast<int64_t>(source_.size());
  const int64_t tail_start = std::max<int64_t>(0, size - 1024);
  const std::string tail = ReadRange(tail_start, size - tail_start);
  const size_t eof = tail.rfind("%%EOF");
  if (eof == std::string::npos) return 0;
  const int64_t e = tail_start + static_cast<int64_t>(eof);
  const int64_t length = std::min<int64_t>(5000, e);
  const std::string window = ReadRange(e - length, length);
  size_t end = window.size();
  while (end > 0 && IsBlank(window[end - 1])) --end;
  size_t start = end;
  while (start > 0 && IsDigit(window[start - 1])) --start;
  if (start == end) return 0;
  return DigitsValue(window, start, end - start, 0);
}

bool TPDFXRefReader::ReadSection(int64_t offset) {
  std::vector<int64_t> chain;
  bool ok = true;
  // insert fails for an offset already read, ending a /Prev loop with success.
  while (visited_.insert(offset).second) {
    if (on_section) on_section(offset);
    chain.push_back(offset);
    int64_t prev = 0;
    if (!ReadOneSection(offset, prev)) {
      ok = false;
      break;
    }
    if (prev <= 0) break;
    offset = prev;
  }
  // On failure every section of this chain, the failed one included, is reported again negated, in
  // reverse order of entry.
  if (!ok && on_section)
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) on_section(-*it);
  return ok;
}

bool TPDFXRefReader::ReadOneSection(int64_t offset, int64_t& prev) {
  if (offset < 0 || offset >= static_cast<int64_t>(source_.size())) return false;
  // The 40-byte window starts up to 10 bytes before the offset, so a keyword a few bytes before
  // the named offset is still found.
  const int64_t window_start = std::max<int64_t>(0, offset - 10);
  const std::string window = ReadRange(window_start, 40);
  size_t xref = window.find("xref");
  const size_t obj = window.find(" obj");
  const size_t txref = window.find("txref");
  // An "xref" that is the tail of "startxref" names no table.
  if (txref != std::string::npos && xref == txref + 1) xref = std::string::npos;
  if (xref == std::string::npos && obj != std::string::npos)
    return ReadXRefStream(window_start + static_cast<int64_t>(obj) + 4, prev);
  // A table is taken only when its keyword precedes any " obj"; both readers start just past the
  // keyword.
  if (xref != std::string::npos && (obj == std::string::npos || obj > xref))
    return ReadXRefTable(window_start + static_cast<int64_t>(xref) + 4, prev);
  return false;
}

void TPDFXRefReader::Entry(int64_t number, int64_t offset, int64_t generation, char kind) {
  // Object 0 and numbers above kMaxObjectNumber are dropped, as is everything when on_entry is
  // unset.
  if (number < 1 || number > kMaxObjectNumber || !on_entry) return;
  generation = std::clamp<int64_t>(generation, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  on_entry(static_cast<int32_t>(number), offset, static_cast<int32_t>(generation), kind);
}

bool TPDFXRefReader::ReadSubsectionHeader(int64_t& position, int64_t& first, int64_t& count) const {
  const std::string window = ReadRange(position, 20);
  // A comment mark in the first three bytes, or "trailer" anywhere in the 20, ends the
  // subsections.
  if (window.empty() || window.substr(0, 3).find('%') != std::string::npos ||
      window.find("trailer") != std::string::npos)
    return false;
  size_t i = 0;
  while (i < window.size() && !IsDigit(window[i])) ++i;
  size_t start = i;
  while (i < window.size() && IsDigit(window[i])) ++i;
  first = DigitsValue(window, start, i - start, -1);
  if (i >= window.size()) return false;
  ++i;
  while (i < window.size() && !IsDigit(window[i])) ++i;
  start = i;
  while (i < window.size() && IsDigit(window[i])) ++i;
  count = DigitsValue(window, start, i - start, 0);
  while (i < window.size() && !IsDigit(window[i])) ++i;
  if (i >= window.size()) return false;  // the header runs out of its window
  // position ends on the first digit of the first entry: for "0 6\n0000000000 65535 f" first is 0,
  // count 6 and position moves 4 bytes.
  position += static_cast<int64_t>(i);
  return first >= 0 && count > 0;
}

bool TPDFXRefReader::ReadXRefTable(int64_t position, int64_t& prev) {
  const int64_t size = static_cast<int64_t>(source_.size());
  int64_t first = 0, count = 0;
  while (ReadSubsectionHeader(position, first, count)) {
    // An entry takes at least 18 bytes: never more entries than the bytes left can hold.
    count = std::min(count, (size - position) / 18 + 1);
    const std::string window = ReadRange(position, count * 20);
    size_t i = 0;
    // A count larger than the table stops where the entries do (at "trailer" or other text).
    for (int64_t k = 0; k < count && i + 18 <= window.size() && IsDigit(window[i]); ++k) {
      // Fixed columns: ten offset digits at 0, five generation digits at 11 and the kind byte at
      // 17; the skip below accepts any line ending after the 18 bytes.
      const int64_t offset = DigitsValue(window, i, 10, 0);
      const int64_t generation = DigitsValue(window, i + 11, 5, 0);
      Entry(first + k, offset, generation, window[i + 17]);
      i += 18;
      while (i < window.size() && (window[i] == ' ' || window[i] == '\n' || window[i] == '\r')) ++i;
    }
    position += static_cast<int64_t>(i);
  }

  const size_t found = source_.find("trailer", static_cast<size_t>(std::clamp<int64_t>(position, 0, size)));
  if (found == std::string::npos) return false;
  std::string rest = ReadRange(static_cast<int64_t>(found) + 7, kTrailerWindow);
  if (rest.find("<<") == std::string::npos || rest.find(">>") == std::string::npos) return false;

  TPDFStructure store;
  auto* trailer = As<TPDFDictionary>(store.ParseObject(rest));
  if (!trailer) return false;
  if (on_trailer) on_trailer(trailer->ToText());
  // Like /Prev, an /XRefStm below 1 names no section.
  auto* stream_offset = As<TPDFNumeric>(trailer->GetValue("XRefStm", false));
  // hybrid is set even when the nesting limit stops the stream section from being read; that
  // section's result is not used, and it enters visited_ and follows its own /Prev like any other.
  if (stream_offset && stream_offset->GetInteger() > 0) {
    hybrid = true;
    if (nesting_ < kMaxStreamNesting) {
      ++nesting_;
      ReadSection(stream_offset->GetInteger());
      --nesting_;
    }
  }
  prev = Rounded(trailer->GetValue("Prev", false), 0);
  return true;
}

bool TPDFXRefReader::ReadXRefStream(int64_t position, int64_t& prev) {
  const std::string window = ReadRange(position, kStreamDictionaryWindow);
  TPDFStructure store;
  size_t end = 0;
  auto* dictionary = As<TPDFDictionary>(ParsePdfObject(store, window, end));
  // Only a dictionary whose TypeValue is "XRef" and with a numeric /Size is accepted; parsing
  // starts just past " obj".
  if (!dictionary || dictionary->TypeValue() != "XRef") return false;
  auto* size_value = As<TPDFNumeric>(dictionary->GetValue("Size", false));
  if (!size_value) return false;
  const int64_t size = size_value->GetInteger();

  std::vector<std::pair<int64_t, int64_t>> pairs;
  // A trailing odd /Index item is ignored; without /Index one subsection covers 0 to /Size.
  if (auto* index = As<TPDFArray>(dictionary->GetValue("Index", false))) {
    for (int j = 0; j + 1 < index->Count(); j += 2)
      pairs.emplace_back(Rounded(index->GetItem(j), 0), Rounded(index->GetItem(j + 1), 0));
  } else {
    pairs.emplace_back(0, size);
  }
  prev = Rounded(dictionary->GetValue("Prev", false), 0);

  int64_t widths[3] = {0, 0, 0};
  bool widths_ok = false;
  if (auto* w = As<TPDFArray>(dictionary->GetValue("W", false)); w && w->Count() >= 3) {
    widths_ok = true;
    for (int j = 0; j < 3; ++j) {
      widths[j] = Rounded(w->GetItem(j), 0);
      if (widths[j] < 0 || widths[j] > 4) widths_ok = false;
    }
  }
  const int64_t entry_width = widths[0] + widths[1] + widths[2];

  std::string decoded;
  if (widths_ok && entry_width > 0) {
    // The data follows the dictionary: "stream" and one end of line.
    size_t at = end;
    while (at < window.size() && IsBlank(window[at])) ++at;
    if (window.compare(at, 6, "stream") == 0) {
      at += 6;
      if (at < window.size() && window[at] == '\r') ++at;
      if (at < window.size() && window[at] == '\n') ++at;
      auto* length = As<TPDFNumeric>(dictionary->GetValue("Length", false));
      // A /Length that is not a positive number leaves decoded empty: no entries, but the trailer
      // is still reported.
      if (length && length->GetInteger() > 0) {
        TPDFStream* stream = store.NewStream(ReadRange(position + static_cast<int64_t>(at), length->GetInteger()));
        stream->SetDictionary(dictionary);
        // Never more data than the entries named can use.
        int64_t wanted = 0;
        for (const auto& pair : pairs) wanted += std::clamp<int64_t>(pair.second, 0, kMaxObjectNumber + 1);
        // The decode limit is the claimed entries times the entry width: /Index [0 10 20 5] with
        // /W [1 2 1] allows 15 × 4 = 60 bytes; the floor of 1 keeps it above zero.
        decoded = DecodeStreamData(*stream, std::max<int64_t>(1, std::min(wanted, kMaxObjectNumber + 1) * entry_width));
      }
    }
  }

  if (!decoded.empty()) {
    // Only whole entries count; a partial entry at the end is dropped, and read < available keeps
    // field inside decoded. Fields are big-endian: 0x01 0x2C gives 300.
    const int64_t available = static_cast<int64_t>(decoded.size()) / entry_width;
    int64_t read = 0;
    size_t at = 0;
    auto field = [&](int64_t width) {
      int64_t value = 0;
      for (int64_t b = 0; b < width; ++b) value = value * 256 + static_cast<unsigned char>(decoded[at++]);
      return value;
    };
    for (const auto& [first, count] : pairs) {
      for (int64_t k = 0; k < count && read < available; ++k, ++read) {
        // A zero-width type field means type 1; an unknown type still reports the number, as kind
        // ' ' with zeros.
        const int64_t type = widths[0] == 0 ? 1 : field(widths[0]);
        const int64_t a = field(widths[1]);
        const int64_t b = field(widths[2]);
        switch (type) {
          case 0: Entry(first + k, a, b, 'f'); break;
          case 1: Entry(first + k, a, b, 'n'); break;
          case 2: Entry(first + k, a, b, 'c'); break;
          default: Entry(first + k, 0, 0, ' '); break;
        }
      }
    }
  }

  if (on_trailer) on_trailer(dictionary->ToText());
  return true;
}

}  // namespace kestrane
