// Whether libjpeg's own header reader accepts a JPEG file: the markers up to the first scan,
// the frame (at most 65,500 samples in either direction), the quantisation and Huffman tables
// and the scan header. Nothing is decoded.
#pragma once

#include <string>

namespace kestrane {

bool JPEGHeaderReadable(const std::string& data);

}  // namespace kestrane
