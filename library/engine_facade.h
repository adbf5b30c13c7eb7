// The engine facade of the second pass: a list of documents with one selected document, image
// and font; user units and corner origins turned into PDF points; paper sizes by name; the
// permission word; file names given as UTF-8 and passed on as they are down to the system call
// (a name that is not valid UTF-8 names no file). Operations answer 1 for success and 0 for
// failure unless said otherwise; lengths and coordinates are in user units.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/stream.h"

namespace kestrane {

class TPDFDocument;
class TPDFFont;
class TPDFImage;
class TTiffPageSource;

// One row of the paper table, in millimetres.
struct PaperSize {
  const char* name;
  double width_mm;
  double height_mm;
};

// The 49 paper sizes; a name matches only exactly, in upper case.
const std::vector<PaperSize>& PaperSizeTable();

// The size in points that SetPageSize gives for a paper name (any case, optionally with
// LANDSCAPE); false for a name that is not in the table.
bool PaperSizeInPoints(const std::string& paper_name, double& width, double& height);

class TEngineFacade {
 public:
  // Password tried on every document the facade loads (meaning: no password).
  static constexpr const char* kPasswordMarker = "%%HWGVXYJRBUFEEPBGBTTUWWUXT%%";
  static constexpr const char* kProducerBanner = "Kestrane PDF engine";

  // Starts with a blank one-page document of its own, selected, page 1 selected.
  TEngineFacade();
  ~TEngineFacade();
  TEngineFacade(const TEngineFacade&) = delete;
  TEngineFacade& operator=(const TEngineFacade&) = delete;

  // ---- documents ----
  // Loads a PDF file (UTF-8 name); the loaded document is added and selected. 0 when the file
  // does not exist or cannot be loaded; the selected document then stays selected.
  int LoadFromFile(const std::string& file_name);
  int LoadFromStream(TStream& stream);
  // Refreshes ModDate (not on an encrypted document) and saves the selected document.
  int SaveToFile(const std::string& file_name);
  int SelectDocument(TPDFDocument* document);
  TPDFDocument* SelectedDocument() const { return document_; }

  // ---- pages ----
  // Answers whether the page is now selected (out of range keeps the current page).
  int SelectPage(int page_number);
  // Appends a page of the selected page's size and selects it; the new number, or 0.
  int NewPage();
  double PageWidth();
  double PageHeight();
  // The selected page's size in user units. A size that is not positive (or that cannot be
  // written as a positive number) is refused; 0 also when it does not read back exactly.
  int SetPageDimensions(double width, double height);
  // Paper name of the table, optionally with the word LANDSCAPE; 1 when a row matched.
  int SetPageSize(const std::string& paper_name);

  // ---- units and origin ----
  static constexpr int kUnitPoints = 0;
  static constexpr int kOriginTopLeft = 1;
  // 0 points, 1 millimetres, 2 inches; any other value means points.
  int SetMeasurementUnits(int units);
  // 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right; another value means 0.
  int SetOrigin(int origin);
  double LengthToPoints(double x) const;
  double XToPoints(double x);
  double YToPoints(double y);

  // ---- drawing ----
  int SetFillColor(double red, double green, double blue);
  // Filled for options 1 and 2, outlined for 0 and 2.
  static constexpr int kBoxOutlined = 0;
  static constexpr int kBoxFilled = 1;
  static constexpr int kBoxFilledAndOutlined = 2;
  int DrawBox(double left, double top, double width, double height, int options);
  int DrawImage(double left, double top, double width, double height);
  // Scale times the pixel size, in points.
  int DrawScaledImage(double left, double top, double scale);
  // Percent 0..100; the drawing from here on is that transparent.
  int SetTransparency(int transparency);

  // ---- images ----
  int ImageWidth();
  int ImageHeight();
  int SelectImage(TPDFImage* image);
  // No image selected any more (the next drawing of an image draws nothing).
  void ClearImageSelection() { image_ = nullptr; }
  TPDFImage* SelectedImage() const { return image_; }
  // The new image (selected), or nullptr; a failed load keeps the selected image.
  TPDFImage* AddImageFromFile(const std::string& file_name, int index);
  // Reads a TIFF file and its directories once for AddTiffPage; 0 when the file does not hold
  // a TIFF file by its content (or cannot be read).
  int OpenTiffPages(const std::string& file_name);
  // AddImageFromFile of a page of the file opened by OpenTiffPages, without reading it again.
  TPDFImage* AddTiffPage(int page_number);
  // Lets go of the file read by OpenTiffPages.
  void CloseTiffPages();

  // ---- compression, open action, security ----
  int CompressImages(int flag);
  int CompressFonts(int flag);
  int CompressContent();
  // Zoom -1 fits the page, -2 the width, 0..1600 percent; other zooms answer 0.
  static constexpr int kZoomFitPage = -1;
  static constexpr int kZoomFitWidth = -2;
  int SetOpenActionDestination(int page, int zoom);
  // The permission word: bit i set when argument i + 1 is 1; bits 16..23 a check byte.
  static uint32_t Permissions(int printing, int copying, int changing, int comments, int form_filling,
                              int accessibility, int assembly, int high_quality_printing);
  // Strength 0 RC4 40-bit, 1 RC4 128-bit, 2 AES 128-bit.
  // Answers 1, or 0 with the reason in `why` (TPDFDocument::EncryptWithPermissionWord).
  int Encrypt(const std::string& owner, const std::string& user, int strength, uint32_t permissions,
              Failure* why = nullptr);
  int Encrypted();

  // ---- fonts ----
  TPDFFont* AddStandardFont(int font_number);
  int SelectFont(TPDFFont* font);
  TPDFFont* SelectedFont() const { return font_; }
  int SetTextSize(double size);
  double GetTextSize();

 private:
  std::vector<std::unique_ptr<TPDFDocument>> documents_;
  TPDFDocument* document_ = nullptr;
  TPDFImage* image_ = nullptr;
  TPDFFont* font_ = nullptr;
  std::unique_ptr<TTiffPageSource> tiff_pages_;
};

}  // namespace kestrane
