// The pages of one TIFF file taken one after the other: the file is read and its directory
// chain parsed once, however many pages are added, so adding every page of a file costs the
// same per page whatever the page count.
#pragma once

#include <memory>
#include <string>

#include "engine/pdf_image.h"
#include "imaging/raster/tiff_reader.h"

namespace kestrane {

class TPDFDocument;

class TTiffPageSource {
 public:
  // Reads the file of that UTF-8 name; false when it does not exist, cannot be read or does not hold a
  // TIFF file by its content (AddImageFromFile then reads each page on its own).
  bool Open(const std::string& name);
  // The 1-based page as AddImageFromFile gives it (same image, same names, same failures).
  std::shared_ptr<TPDFImage> AddPage(TPDFDocument& document, int page_number);

 private:
  TTiffReader tiff_;
  bool open_ = false;
};

}  // namespace kestrane
