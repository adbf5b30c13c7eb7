// What a JPEG decoder (libjpeg, as PDF readers use it) knows while it reads a file's marker
// segments, and the rules it applies to their content: the frame's components, the Huffman and
// quantisation tables defined so far, and which components have taken their quantisation table.
// Decoders check a table when a scan that uses it starts, not when it is defined: a broken table
// that no scan uses does no harm, and a table may arrive after the frame header or between scans
// as long as it is there when its scan starts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrane {

class TJPEGDecoderState {
 public:
  // The body of a frame header (marker C0 to C2), of `size` bytes at `body`, whose components
  // were checked by the caller.
  void ReadFrame(const std::string& data, uint8_t marker, size_t body, size_t size);

  // The body of a segment of `size` bytes at `body` that lies in the data. False when decoders
  // refuse what it holds:
  // - Huffman tables (C4) that do not fill the body exactly (a class and index byte, 16 code
  //   counts and as many values, at most 256), or of a class above 1 or an index above 3;
  // - quantisation tables (DB) that do not fill it exactly (a precision and index byte and 64
  //   values of one byte, or of two where the precision is not 0), or of an index above 3;
  // - arithmetic conditioning values (CC) that are not pairs of bytes, of an index above 31, or
  //   whose lower DC bound lies above the upper one;
  // - a scan header (DA) that a decoder cannot start (StartScan).
  // Any other segment is taken as it is.
  bool ReadSegment(uint8_t marker, const std::string& data, size_t body, size_t size);

  // A scan header's body (`size` bytes at `body`): false when decoders refuse to start the scan.
  // Its components must be frame components, each once, the i-th of them one of the frame's
  // from its i-th on, of at most 10 blocks in all when there are several; in a
  // progressive frame a DC scan (Ss 0) ends at Se 0, an AC scan has one component and
  // 1 <= Ss <= Se <= 63, a refinement (Ah not 0) has Al = Ah - 1, and Al is at most 13; each
  // component's quantisation table must be defined at its first scan; and the Huffman tables
  // the scan codes with must be defined and usable (DC tables of the components and AC tables
  // in a sequential frame; in a progressive frame the DC tables in a first DC scan, none in a
  // DC refinement, the AC table in an AC scan). When the first scan starts, decoders of a
  // sequential frame put the standard tables into slots 0 and 1 of both classes left undefined.
  bool StartScan(const std::string& data, size_t body, size_t size);

 private:
  enum class THuffmanTable : uint8_t { kMissing, kUsable, kBroken };
  struct TComponent {
    uint8_t id = 0;
    uint8_t blocks = 1;  // horizontal times vertical sampling factor
    uint8_t quantisation = 0;
    bool quantisation_taken = false;  // decoders keep a copy from the first scan of the component
  };

  bool ReadHuffmanTables(const std::string& data, size_t body, size_t size);
  bool ReadQuantisationTables(const std::string& data, size_t body, size_t size);

  bool TakesProgression(uint32_t components, uint32_t start, uint32_t end, uint32_t approximation) const;
  bool CodesWith(uint32_t tables, uint32_t start, uint32_t approximation) const;

  bool progressive_ = false;
  bool started_ = false;
  size_t component_count_ = 0;
  std::array<TComponent, 4> components_{};
  std::array<bool, 4> quantisation_defined_{};
  std::array<std::array<THuffmanTable, 4>, 2> huffman_{};  // by class (0 DC, 1 AC) and index
};

}  // namespace kestrane
