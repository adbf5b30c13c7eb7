// Reading the cross-reference information of a PDF source: classic tables with their
// trailers and cross-reference streams, following /XRefStm and /Prev. Everything found is
// handed to the owner through callbacks; the reader keeps nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

namespace kestrane {

class TPDFXRefReader {
 public:
  // number, offset, generation, kind ('n', 'f', 'c', ' ' or the byte of a table entry).
  // For kind 'c' the offset is the object stream's number and the generation the index.
  using EntryCallback = std::function<void(int32_t number, int64_t offset, int32_t generation, char kind)>;
  using TrailerCallback = std::function<void(const std::string& text)>;
  // The offset of a section when it is entered; its negation when it failed.
  using SectionCallback = std::function<void(int64_t offset)>;

  // Entries of one subsection are clamped to what the data can hold; this bounds the rest.
  static constexpr int64_t kMaxObjectNumber = 8388607;

  explicit TPDFXRefReader(const std::string& source) : source_(source) {}

  // The offset named before the last "%%EOF" in the last 1024 bytes; 0 when none.
  int64_t FindStartXRef() const;
  // Reads the section at the offset and every older one it links to; true when the section
  // and its whole /Prev chain were read. A section already read ends a chain.
  bool ReadSection(int64_t offset);
  // Up to count bytes from offset; clipped to the source.
  std::string ReadRange(int64_t offset, int64_t count) const;

  EntryCallback on_entry;
  TrailerCallback on_trailer;
  SectionCallback on_section;
  bool hybrid = false;

 private:
  // One section; `prev` receives the older section's offset (0 for none).
  bool ReadOneSection(int64_t offset, int64_t& prev);
  bool ReadXRefTable(int64_t position, int64_t& prev);
  bool ReadXRefStream(int64_t position, int64_t& prev);
  bool ReadSubsectionHeader(int64_t& position, int64_t& first, int64_t& count) const;
  void Entry(int64_t number, int64_t offset, int64_t generation, char kind);

  const std::string& source_;
  std::unordered_set<int64_t> visited_;
  int nesting_ = 0;
};

}  // namespace kestrane
