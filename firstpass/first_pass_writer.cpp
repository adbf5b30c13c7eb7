/*
 * Front end over first-pass documents: every call works on the selected document, its selected
 * page and its selected font. The constructor builds one new document with producer, creator and
 * both dates set, selects it, which adds Helvetica when it has no font, and selects page 1.
 * Information keys map onto the document's 8-bit info entries, converted from and to UTF-8 at this
 * boundary; saving first fills empty entries and stamps ModDate. Fonts get hashed resource names
 * and are registered on the selected page, and document progress is scaled into a share of a
 * multi-file total.
 */
#include "firstpass/first_pass_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "engine/pdf_date.h"
#include "codecs/md5_digest.h"
#include "engine/errors.h"
#include "engine/file_functions.h"
#include "firstpass/image_page_counter.h"
#include "firstpass/info_text_encoding.h"
#include "platform/clock_random.h"

namespace kestrane::firstpass {

namespace {

// The information entry of each key from kAuthorKey to kModDateKey.
const char* const kInfoEntries[] = {nullptr,   "Author",   "Title",        "Subject", "Keywords",
                                    "Creator", "Producer", "CreationDate", "ModDate"};
// Keeps one table entry per key up to kModDateKey, so kInfoEntries[key] stays in range for every
// key that InformationText and SetInformation accept.
static_assert(std::size(kInfoEntries) == TFirstPassWriter::kModDateKey + 1);

// The standard font each new document starts with.
constexpr int kHelvetica = 4;
constexpr int kLastStandardFont = 13;
// The font size that selecting a font sets.
constexpr double kSelectedFontSize = 12;

std::string DateText(int year, int month, int day, int hour, int minute, int second) {
  char text[80];  // room for six numbers of any int value
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", year, month, day, hour, minute, second);
  return text;
}

// Reads exactly `count` decimal digits (no sign).
bool ReadDigits(const std::string& text, size_t& at, size_t count, int& value) {
  if (at + count > text.size()) return false;
  const char* begin = text.data() + at;
  // from_chars would take a leading minus, so every character is checked to be a digit first.
  if (!std::all_of(begin, begin + count, [](char c) { return c >= '0' && c <= '9'; })) return false;
  auto result = std::from_chars(begin, begin + count, value);
  if (result.ec != std::errc() || result.ptr != begin + count) return false;
  at += count;
  return true;
}

bool Expect(const std::string& text, size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

// "YYYY-MM-DD", optionally followed by a blank or "T" and "HH:MM" or "HH:MM:SS".
bool ParseDateTime(const std::string& text, std::string& out) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  size_t at = 0;
  // The date part needs exactly four, two and two digits joined by '-'; the time part is optional.
  if (!ReadDigits(text, at, 4, year) || !Expect(text, at, '-') || !ReadDigits(text, at, 2, month) ||
      !Expect(text, at, '-') || !ReadDigits(text, at, 2, day)) {
    return false;
  }
  if (at < text.size()) {
    if (text[at] != ' ' && text[at] != 'T') return false;
    ++at;
    if (!ReadDigits(text, at, 2, hour) || !Expect(text, at, ':') || !ReadDigits(text, at, 2, minute)) return false;
    // Seconds are optional; anything left after them fails the parse.
    if (at < text.size() && (!Expect(text, at, ':') || !ReadDigits(text, at, 2, second))) return false;
    if (at != text.size()) return false;
  }
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The table allows 29 days in February; a year divisible by 100 but not by 400 is not leap and
  // rejects it, and year 0 fails below.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  if (month == 2 && day == 29 && !leap) return false;
  if (hour > 23 || minute > 59 || second > 59) return false;
  // Missing time parts stay 0, so "YYYY-MM-DD HH:MM" becomes D: with 14 digits ending in 00.
  out = DateText(year, month, day, hour, minute, second);
  return true;
}

}  // namespace

TFirstPassWriter::TFirstPassWriter(std::string default_producer) : default_producer_(std::move(default_producer)) {
  auto document = std::make_unique<TFirstPassDocument>([this](int percent) { RelayProgress(percent); });
  // Copied before NewDocument so the document is built with it.
  document->check_xref_mode = check_xref_mode_;
  document->NewDocument();
  // Producer and Creator both get the producer in 8-bit text, and both dates share one timestamp.
  const std::string producer = Utf8ToAnsiText(default_producer_);
  document->SetInfo("Producer", producer);
  document->SetInfo("Creator", producer);
  const std::string date = kestrane::PdfDateString();
  document->SetInfo("CreationDate", date);
  document->SetInfo("ModDate", date);
  TFirstPassDocument* added = document.get();
  documents_.push_back(std::move(document));
  // Selecting adds Helvetica as font 0 when the document has none.
  SelectDocument(added);
  SelectPage(1);
}

TFirstPassWriter::~TFirstPassWriter() {
  // Selection pointers are cleared before the documents they point into are destroyed.
  selected_font_ = nullptr;
  selected_document_ = nullptr;
  documents_.clear();
  strings_.owns_objects = true;
  strings_.Clear();
}

int TFirstPassWriter::CompressFonts(int flag) {
  // Only 0 and 1 are taken; any other flag changes nothing and answers 0.
  if (flag != 0 && flag != 1) return 0;
  selected_document_->compress_fonts = flag;
  return 1;
}

int TFirstPassWriter::CompressImages(int flag) {
  if (flag != 0 && flag != 1) return 0;
  selected_document_->compress_images = flag;
  return 1;
}

int TFirstPassWriter::SetOrigin(int corner) {
  // Corners outside the known range fall back to bottom-left; the answer is always 1.
  selected_document_->origin = corner >= kOriginBottomLeft && corner <= kOriginBottomRight ? corner : kOriginBottomLeft;
  return 1;
}

// 25.4 / 72 gives the millimetre factor and 72 points times 0.013888... make one inch; any other
// unit keeps the factor 1.0.
int TFirstPassWriter::SetMeasurementUnits(int unit) {
  // Millimetres and inches per point.
  selected_document_->unit_factor = unit == kUnitMillimetres ? 0.3527777777777778
                                    : unit == kUnitInches    ? 0.013888888888888888
                                                             : 1.0;
  return 1;
}

std::string TFirstPassWriter::InformationText(int key) {
  if (key == kVersionKey) return selected_document_->Version();
  if (key >= kAuthorKey && key <= kModDateKey) return selected_document_->GetInfo(kInfoEntries[key]);
  return {};
}

int TFirstPassWriter::SetInformation(int key, const std::string& text) {
  if (Encrypted() != 0) return 0;  // the information of an encrypted document cannot change
  std::string expected;
  if (key == kVersionKey) {
    static const char* const kVersions[] = {"1.0", "1.1", "1.2", "1.3", "1.4", "1.5", "1.6", "1.7", "1.8"};
    bool known = false;
    for (const char* version : kVersions) known = known || text == version;
    // An unknown version is stored as "1.6" while expected keeps the given text, so "2.0" leaves
    // "1.6" in place and answers 0.
    selected_document_->SetVersionText(known ? text : "1.6");
    expected = text;
  } else if (key >= kAuthorKey && key <= kProducerKey) {
    // Author through Producer are stored as 8-bit text, and the check below compares against that
    // converted form.
    expected = Utf8ToAnsiText(text);
    selected_document_->SetInfo(kInfoEntries[key], expected);
  } else if (key == kCreationDateKey) {
    // A text not in the accepted form throws instead of answering 0.
    if (!ParseDateTime(text, expected)) throw EConvertError("'" + text + "' is not a valid date and time");
    selected_document_->SetInfo("CreationDate", expected);
  } else {
    return 0;  // no such key
  }
  // The answer is 1 only when reading the entry back gives exactly what was meant to be stored.
  return InformationText(key) == expected ? 1 : 0;
}

std::string TFirstPassWriter::GetInformation(int key) {
  if (key == kVersionKey) return selected_document_->Version();
  // Info texts are kept in 8-bit form and converted to UTF-8 here; the version is plain text.
  return AnsiTextToUtf8(InformationText(key));
}

int TFirstPassWriter::CompressContent() {
  selected_document_->CompressContent();
  return 1;
}

void TFirstPassWriter::FillSaveEntries() {
  TFirstPassDocument& document = *selected_document_;
  const std::string producer = Utf8ToAnsiText(default_producer_);
  // Empty entries are filled only now; ModDate alone is overwritten on every save.
  if (document.GetInfo("Producer").empty()) document.SetInfo("Producer", producer);
  if (document.GetInfo("Creator").empty()) document.SetInfo("Creator", producer);
  if (document.GetInfo("Author").empty()) document.SetInfo("Author", "Kestrane");
  const std::string now = kestrane::PdfDateString();
  if (document.GetInfo("CreationDate").empty()) document.SetInfo("CreationDate", now);
  document.SetInfo("ModDate", now);
}

int TFirstPassWriter::SaveToFile(const std::string& file_name) {
  bool saved = false;
  // Exceptions while filling or writing are caught; the answer is 1 only when the file was written
  // and nothing failed.
  const Failure failure = CatchInputFailure([&] {
    FillSaveEntries();
    saved = selected_document_->SaveToFile(file_name);
  });
  return saved && !failure ? 1 : 0;
}

std::string TFirstPassWriter::SaveToString() {
  std::string text;
  const Failure failure = CatchInputFailure([&] {
    FillSaveEntries();
    text = selected_document_->SaveToString();
  });
  // On a failure any text is dropped and empty text returned.
  return failure ? std::string() : text;
}

int TFirstPassWriter::GetImagePageCount(const std::string& file_name) {
  int count = 0;
  const Failure failure = CatchInputFailure([&] {
    // A missing file counts 0 pages, as does any failure.
    if (FileExists(file_name)) count = CountImagePages(file_name);
  });
  return failure ? 0 : count;
}

int TFirstPassWriter::SelectDocument(TFirstPassDocument* document) {
  bool listed = false;
  // Only documents owned by this writer can be selected.
  for (const auto& owned : documents_) listed = listed || owned.get() == document;
  if (!listed) return 0;
  selected_document_ = document;
  // selected_document_ is set first because AddStandardFont works on the selected document.
  if (document->FontCount() == 0) AddStandardFont(kHelvetica);
  selected_font_ = document->GetFont(0);
  return 1;
}

std::string TFirstPassWriter::NewFontName() {
  TFirstPassDocument& document = *selected_document_;
  ++document.name_counter;
  char buffer[64];
  // Time in days with 15 significant digits, a random byte, the document's counter and its address
  // vary the hashed text from call to call; the name is "cSQDF" and 8 hex digits, 13 characters.
  auto end = std::to_chars(buffer, buffer + sizeof buffer, platform::NowAsDays(), std::chars_format::general, 15);
  std::string text(buffer, static_cast<size_t>(end.ptr - buffer));
  text += static_cast<char>(platform::RandomInt(256));
  text += std::to_string(document.name_counter);
  text += std::to_string(reinterpret_cast<uintptr_t>(&document));
  return "cSQDF" + MD5DigestToHex(MD5String(text)).substr(0, 8);
}

TPDFFont* TFirstPassWriter::AddStandardFont(int index) {
  if (!selected_document_ || index < 0 || index > kLastStandardFont) return nullptr;
  // A new font becomes the selected font, which also registers it on the selected page.
  TPDFFont* font = selected_document_->AddStandardFont(index, NewFontName());
  if (font) SelectFont(font);
  return font;
}

int TFirstPassWriter::SelectFont(TPDFFont* font) {
  if (!selected_document_ || !font || !selected_document_->OwnsFont(font)) return 0;
  selected_font_ = font;
  if (TFirstPassPageTree* tree = selected_document_->PageTree()) tree->AddFontResource(font->ResourceName(), font->Reference());
  // Selecting a font resets the size to 12; SelectPage saves and restores the size around this.
  text_size_ = kSelectedFontSize;
  return 1;
}

int TFirstPassWriter::SetTextSize(double size) {
  // A document without fonts gets Helvetica first, so a selected font exists to carry the size.
  if (selected_document_ && selected_document_->FontCount() == 0) AddStandardFont(kHelvetica);
  if (!selected_font_) return 0;
  text_size_ = size;
  return 1;
}

int TFirstPassWriter::SelectPage(int number) {
  TFirstPassPageTree* tree = selected_document_->PageTree();
  if (!tree) return 0;
  // Read before the page changes, since re-selecting the font below resets the size.
  const double size = GetTextSize();
  tree->SelectPage(number);
  // Registers the font again, now in the new page's /Font resources.
  if (selected_font_) SelectFont(selected_font_);
  if (size > 0) SetTextSize(size);
  // A number outside the document leaves the old page selected and answers 0.
  return tree->SelectedPageNumber() == number ? 1 : 0;
}

int TFirstPassWriter::Encrypted() { return selected_document_->EncryptionState(); }

void TFirstPassWriter::RelayProgress(int percent) {
  const int count = file_count_ > 0 ? file_count_ : 1;
  // Maps this document's percent into its file's share of the total: with 4 files, file 2, scale 1
  // and offset 0, 50 percent gives 50 / 4 = 12 plus 100 / 4 = 25, so 37.
  const double scaled = std::nearbyint(percent * progress_scale_ + progress_offset_);
  int c = static_cast<int>(scaled) / count + ((file_index_ - 1) * 100) / count;
  // Only changes are reported, capped at 100.
  if (c == last_percent_) return;
  if (c > 100) c = 100;
  if (progress_event_) progress_event_(c);
  last_percent_ = c;
}

}  // namespace kestrane::firstpass
