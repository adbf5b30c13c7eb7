// The JPEG marker codes (the byte behind FF) that the header scan and the marker walk read.
#pragma once

#include <cstdint>

namespace kestrane::jpeg_marker {

constexpr uint8_t kPrefix = 0xFF;
constexpr uint8_t kStuffedZero = 0x00;  // FF 00 stands for an FF byte of compressed data
constexpr uint8_t kTemporary = 0x01;
constexpr uint8_t kProgressiveFrame = 0xC2;
constexpr uint8_t kHuffmanTables = 0xC4;
constexpr uint8_t kArithmeticConditioning = 0xCC;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kQuantisationTables = 0xDB;
constexpr uint8_t kNumberOfLines = 0xDC;
constexpr uint8_t kRestartInterval = 0xDD;
constexpr uint8_t kComment = 0xFE;

}  // namespace kestrane::jpeg_marker
