// The first-pass writer: builds a new one-page document with default information entries,
// Helvetica and page 1 selected; sets compression switches, origin, unit, version and
// information entries, compresses the page content and saves the document. Methods answer
// 0 or 1.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "firstpass/first_pass_document.h"
#include "firstpass/wide_string_collection.h"

namespace kestrane::firstpass {

class TFirstPassWriter {
 public:
  using ProgressEvent = std::function<void(int percent)>;

  // The keys of SetInformation and GetInformation.
  enum InformationKey : int {
    kVersionKey = 0,
    kAuthorKey = 1,
    kTitleKey = 2,
    kSubjectKey = 3,
    kKeywordsKey = 4,
    kCreatorKey = 5,
    kProducerKey = 6,
    kCreationDateKey = 7,
    kModDateKey = 8,  // read only
  };
  // The corners of SetOrigin.
  enum Origin : int { kOriginBottomLeft = 0, kOriginTopLeft = 1, kOriginTopRight = 2, kOriginBottomRight = 3 };
  // The units of SetMeasurementUnits.
  enum Unit : int { kUnitPoints = 0, kUnitMillimetres = 1, kUnitInches = 2 };

  static constexpr const char* kDefaultProducer = "Kestrane  PDF first pass";

  explicit TFirstPassWriter(std::string default_producer = kDefaultProducer);
  ~TFirstPassWriter();
  TFirstPassWriter(const TFirstPassWriter&) = delete;
  TFirstPassWriter& operator=(const TFirstPassWriter&) = delete;

  // 0 or 1 set the switch and answer 1; any other flag answers 0 and sets nothing.
  int CompressFonts(int flag);
  int CompressImages(int flag);
  // Corner 0..3 (another value stores 0); answers 1.
  int SetOrigin(int corner);
  // 0 points, 1 millimetres, 2 inches (another value counts as 0); answers 1.
  int SetMeasurementUnits(int unit);
  // Key 0 the version ("1.0".."1.8", anything else sets "1.6"); 1..6 Author, Title, Subject,
  // Keywords, Creator, Producer (UTF-8 text; empty text removes the entry); 7 CreationDate
  // from "YYYY-MM-DD[ HH:MM[:SS]]" (EConvertError when it is not a date). Answers 1 when the
  // entry reads back as written, else 0.
  int SetInformation(int key, const std::string& text);
  // Key 0 the version; 1..8 the entries of SetInformation and then CreationDate, ModDate, as
  // UTF-8; any other key gives empty text.
  std::string GetInformation(int key);
  // Flate-compresses the content of every page; answers 1.
  int CompressContent();
  // Fills in missing Producer, Creator, Author and CreationDate, sets ModDate and saves;
  // 1 on success, 0 when the file of that UTF-8 name cannot be written (the old file then stays
  // as it was).
  int SaveToFile(const std::string& file_name);
  // The same document as SaveToFile writes, as bytes; empty on failure.
  std::string SaveToString();
  // Pages of an image file (CountImagePages of image_page_counter.h, which answers 0 until
  // the image readers count); 0 for a missing file and on any failure.
  int GetImagePageCount(const std::string& file_name);

  int SelectDocument(TFirstPassDocument* document);
  TPDFFont* AddStandardFont(int index);
  int SelectFont(TPDFFont* font);
  TPDFFont* SelectedFont() const { return selected_font_; }
  int SetTextSize(double size);
  double GetTextSize() const { return text_size_; }
  int SelectPage(int number);
  int Encrypted();
  void RelayProgress(int percent);

  TFirstPassDocument* SelectedDocument() const { return selected_document_; }
  void SetCheckXREFMode(uint8_t mode) { check_xref_mode_ = mode; }
  void SetProgressEvent(ProgressEvent event) { progress_event_ = std::move(event); }

 private:
  // Missing Producer, Creator, Author and CreationDate, and ModDate, before a save.
  void FillSaveEntries();
  // The entry as the document's 8-bit text.
  std::string InformationText(int key);
  std::string NewFontName();

  uint8_t check_xref_mode_ = 0;
  std::vector<std::unique_ptr<TFirstPassDocument>> documents_;
  TFirstPassDocument* selected_document_ = nullptr;
  TPDFFont* selected_font_ = nullptr;
  double text_size_ = 0;
  TWideStringCollection strings_;
  std::string default_producer_;
  ProgressEvent progress_event_;
  double progress_scale_ = 0;
  int progress_offset_ = 0;
  int file_index_ = 1;
  int file_count_ = 1;
  int last_percent_ = 0;
};

}  // namespace kestrane::firstpass

namespace kestrane {
using firstpass::TFirstPassWriter;
}  // namespace kestrane
