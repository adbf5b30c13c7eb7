// Where the data of a JPEG file end: its markers are walked from the first scan's compressed
// data on, segment by segment, so that an end-of-image marker is only taken where a marker can
// stand, never inside a segment (a comment, an application block or a table between the scans
// of a progressive file) nor inside compressed data, and so that the walk stops in front of a
// segment that decoders refuse, for its length or for what it holds.
#pragma once

#include <cstddef>
#include <string>

#include "imaging/raster/jpeg_decoder_state.h"

namespace kestrane {

struct TJPEGDataEnd {
  bool has_end_of_image = false;  // the end-of-image marker (FF D9) was reached
  // With the marker: the length of the data up to and including it (what trails it is not
  // part of the picture). Without it: the length of the data that form whole segments, which
  // is all of them when they end inside compressed data or between two segments, and ends in
  // front of a segment cut short (in its length field or its body) or damaged, or in front of
  // stray bytes that stand behind a segment between it and the last scan's data, since readers
  // warn of them.
  size_t complete_size = 0;
  // The walk stopped in front of a segment that decoders refuse: a length that cannot hold the
  // segment's content, content they refuse (TJPEGDecoderState::ReadSegment: tables of a slot
  // that does not exist, a scan they cannot start), a start of image or frame header that
  // begins another picture, or a marker they do not know.
  bool damaged = false;
};

// Walks `data` from `scan_data`, the offset just behind the first scan header; `decoder` is
// what a decoder knows once that scan has started (frame, tables), as the header left it.
TJPEGDataEnd FindJPEGDataEnd(const std::string& data, size_t scan_data, TJPEGDecoderState decoder);

}  // namespace kestrane
