// JPEG files for the imaging tests: made by ImageMagick or cjpeg at test time, or crafted from
// those by inserting and changing bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/tool_paths.h"

namespace kestrane::test {

// Runs ImageMagick's convert with the arguments and answers the bytes of the file it wrote.
inline std::string MakeImage(const TempDir& dir, const std::string& arguments, const std::string& file_name) {
  const std::string path = dir.File(file_name);
  if (RunCommand(tool::kConvert + " " + arguments + " " + ShellQuote(path)) != 0) return {};
  return ReadFile(path);
}

// ImageMagick's rose coded by cjpeg in the scans of the scan script `scans` (cjpeg -scans), with
// its standard Huffman tables; the bytes of the file it wrote.
inline std::string MakeScannedRose(const TempDir& dir, const std::string& scans, const std::string& file_name) {
  const std::string picture = dir.File("rose.ppm"), script = dir.File(file_name + ".scans"), path = dir.File(file_name);
  if (RunCommand(tool::kConvert + " rose: " + ShellQuote("ppm:" + picture)) != 0 || !WriteFile(script, scans))
    return {};
  if (RunCommand(tool::kCjpeg + " -scans " + ShellQuote(script) + " -outfile " + ShellQuote(path) + " " +
                 ShellQuote(picture)) != 0)
    return {};
  return ReadFile(path);
}

inline void PutWord(std::string& out, uint32_t value, bool big_endian) {
  if (big_endian) {
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value & 0xFF);
  } else {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
  }
}

inline void PutLong(std::string& out, uint32_t value, bool big_endian) {
  if (big_endian) {
    PutWord(out, value >> 16, true);
    PutWord(out, value & 0xFFFF, true);
  } else {
    PutWord(out, value & 0xFFFF, false);
    PutWord(out, value >> 16, false);
  }
}

// A TIFF block as an Exif segment holds it: one directory with Orientation 6, XResolution
// x_num/den, YResolution y_num/den and ResolutionUnit `unit`.
inline std::string ExifTiff(bool big_endian, uint32_t x_num, uint32_t y_num, uint32_t den, uint32_t unit) {
  std::string tiff = big_endian ? "MM" : "II";
  PutWord(tiff, 42, big_endian);
  PutLong(tiff, 8, big_endian);
  PutWord(tiff, 4, big_endian);
  const uint32_t rationals = 8 + 2 + 4 * 12 + 4;
  auto entry = [&](uint32_t tag, uint32_t type, uint32_t value) {
    PutWord(tiff, tag, big_endian);
    PutWord(tiff, type, big_endian);
    PutLong(tiff, 1, big_endian);
    if (type == 3) {
      PutWord(tiff, value, big_endian);
      PutWord(tiff, 0, big_endian);
    } else {
      PutLong(tiff, value, big_endian);
    }
  };
  entry(274, 3, 6);
  entry(282, 5, rationals);
  entry(283, 5, rationals + 8);
  entry(296, 3, unit);
  PutLong(tiff, 0, big_endian);
  PutLong(tiff, x_num, big_endian);
  PutLong(tiff, den, big_endian);
  PutLong(tiff, y_num, big_endian);
  PutLong(tiff, den, big_endian);
  return tiff;
}

// An APP1 segment "Exif\0\0" + tiff.
inline std::string ExifSegment(const std::string& tiff) {
  std::string body = std::string("Exif\0\0", 6) + tiff;
  std::string segment = "\xFF\xE1";
  PutWord(segment, static_cast<uint32_t>(body.size() + 2), true);
  return segment + body;
}

// The offset just behind the first segment after SOI (ImageMagick's JFIF segment).
inline size_t AfterFirstSegment(const std::string& jpeg) {
  const size_t length = static_cast<uint8_t>(jpeg[4]) << 8 | static_cast<uint8_t>(jpeg[5]);
  return 4 + length;
}

// The offset of the first segment FF `code` in front of the first scan, walking the segments;
// std::string::npos when there is none.
inline size_t FindMarker(const std::string& jpeg, uint8_t code) {
  size_t at = 2;
  while (at + 4 <= jpeg.size() && static_cast<uint8_t>(jpeg[at]) == 0xFF) {
    const uint8_t found = static_cast<uint8_t>(jpeg[at + 1]);
    if (found == code) return at;
    if (found == 0xDA) break;
    at += 2 + (static_cast<uint8_t>(jpeg[at + 2]) << 8 | static_cast<uint8_t>(jpeg[at + 3]));
  }
  return std::string::npos;
}

}  // namespace kestrane::test
