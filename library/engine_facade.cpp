/*
 * Wraps one or more owned PDF documents behind a single current document, with a current image and
 * font that drawing calls use. The constructor makes a blank document carrying producer, creator
 * and dates, and selects it and its page 1; a successful load adds a document and selects it
 * instead, while a failed load leaves the selection as it was. Lengths come in the document's
 * measurement unit and are turned into points through its unit_factor, and coordinates are
 * mirrored against the page size according to its origin. A TIFF page source can be held open so
 * that several pages are read from one opened file.
 */
#include "library/engine_facade.h"

#include <cmath>

#include "engine/errors.h"
#include "engine/file_functions.h"
#include "engine/pdf_date.h"
#include "engine/pdf_document.h"
#include "engine/pdf_font.h"
#include "engine/pdf_image.h"
#include "engine/pdf_page_tree.h"
#include "engine/pdf_painter.h"
#include "engine/pdf_security_handler.h"
#include "imaging/image_loader.h"
#include "imaging/tiff_page_source.h"

namespace kestrane {

namespace {

// unit_factor is units per point: millimetres are 25.4/72 per point, inches 1/72.
constexpr double kMillimetresPerInch = 25.4;
constexpr double kPointsPerInch = 72;

// Each byte becomes one UTF-16 unit without UTF-8 decoding, so byte 0xE9 becomes U+00E9.
std::u16string Widen(const char* text) {
  std::u16string wide;
  for (const char* c = text; *c; ++c) wide += static_cast<char16_t>(static_cast<unsigned char>(*c));
  return wide;
}

// The unsigned cast keeps bytes 128 and above from counting as blanks.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string TrimBlanks(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlankOrControl(text[begin])) ++begin;
  while (end > begin && IsBlankOrControl(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Whether a page extent in points is written as a positive number: numbers that would need an
// exponent (below 0.0001, or 10^15 and above) are written as 0.
bool WritablePageExtent(double points) { return std::isfinite(points) && points >= 0.0001 && points < 1e15; }

}  // namespace

// Paper sides in millimetres, width first, mostly portrait; LEDGER is stored already turned. Names
// are upper case and are matched exactly by PaperSizeInPoints.
const std::vector<PaperSize>& PaperSizeTable() {
  static const std::vector<PaperSize> kTable = {
      {"LETTER", 215.9, 279.4}, {"LEGAL", 215.9, 355.6},   {"STATEMENT", 139.7, 215.9}, {"TABLOID", 279.4, 431.8},
      {"LEDGER", 431.8, 279.4}, {"EXECUTIVE", 190.5, 254}, {"FOLIO", 210, 330},         {"A0", 841, 1189},
      {"A1", 594, 841},         {"A2", 420, 594},          {"A3", 297, 420},            {"A4", 210, 297},
      {"A5", 148, 210},         {"A6", 105, 148},          {"A7", 74, 105},             {"A8", 52, 74},
      {"A9", 37, 52},           {"A10", 26, 37},           {"B0", 1030, 1456},          {"B1", 728, 1030},
      {"B2", 515, 728},         {"B3", 364, 515},          {"B4", 257, 364},            {"B5", 182, 257},
      {"B6", 128, 182},         {"B7", 91, 128},           {"B8", 64, 91},              {"B9", 45, 64},
      {"B10", 32, 45},          {"ISOB0", 1000, 1414},     {"ISOB1", 707, 1000},        {"ISOB2", 500, 707},
      {"ISOB3", 353, 500},      {"ISOB4", 250, 353},       {"ISOB5", 176, 250},         {"ISOB6", 125, 176},
      {"ISOB7", 88, 125},       {"ISOB8", 62, 88},         {"ISOB9", 44, 62},           {"ISOB10", 31, 44},
      {"C0", 917, 1297},        {"C1", 648, 917},          {"C2", 458, 648},            {"C3", 324, 458},
      {"C4", 229, 324},         {"C5", 162, 229},          {"C6", 114, 162},            {"C7", 81, 114},
      {"DL", 110, 220}};
  return kTable;
}

// Selecting the new document and page 1 here means every later call finds a document_ and a page
// tree to work on.
TEngineFacade::TEngineFacade() {
  auto document = std::make_unique<TPDFDocument>();
  document->NewDocument();
  const std::u16string banner = Widen(kProducerBanner);
  document->SetInfoWide("Producer", banner);
  document->SetInfoWide("Creator", banner);
  const std::u16string now = Widen(PdfDateString().c_str());
  document->SetInfoWide("CreationDate", now);
  document->SetInfoWide("ModDate", now);
  documents_.push_back(std::move(document));
  SelectDocument(documents_.back().get());
  SelectPage(1);
}

// Defaulted here, where the owned document and TIFF source types are complete, so the unique_ptr
// members can destroy them.
TEngineFacade::~TEngineFacade() = default;

// ---- documents ----

int TEngineFacade::LoadFromFile(const std::string& file_name) {
  if (!FileExists(file_name)) return 0;
  auto document = std::make_unique<TPDFDocument>();
  document->password_to_try = kPasswordMarker;
  bool loaded = false;
  // A caught input failure or a false load both answer 0; the new document is then freed and the
  // current selection stays.
  if (CatchInputFailure([&] { loaded = document->LoadFromFile(file_name); }) || !loaded) return 0;
  document->file_name = file_name;
  documents_.push_back(std::move(document));
  SelectDocument(documents_.back().get());
  return 1;
}

int TEngineFacade::LoadFromStream(TStream& stream) {
  auto document = std::make_unique<TPDFDocument>();
  document->password_to_try = kPasswordMarker;
  bool loaded = false;
  // As LoadFromFile, but no file name is recorded on the loaded document.
  if (CatchInputFailure([&] { loaded = document->LoadFromStream(stream); }) || !loaded) return 0;
  documents_.push_back(std::move(document));
  SelectDocument(documents_.back().get());
  return 1;
}

// The ModDate is refreshed only while the document is unencrypted; a caught failure answers 0 like
// an unsuccessful save.
int TEngineFacade::SaveToFile(const std::string& file_name) {
  if (!IsUsableFileName(file_name)) return 0;
  // The information of an encrypted document cannot change.
  if (document_->EncryptionState() == 0) document_->SetInfoWide("ModDate", Widen(PdfDateString().c_str()));
  bool saved = false;
  if (CatchInputFailure([&] { saved = document_->SaveToFile(file_name); })) return 0;
  return saved ? 1 : 0;
}

// Only a document in documents_ is accepted, compared by pointer. Selecting one resets the current
// image and font to that document's first, or null when it has none.
int TEngineFacade::SelectDocument(TPDFDocument* document) {
  for (const auto& owned : documents_) {
    if (owned.get() != document) continue;
    document_ = document;
    image_ = document->ImageCount() > 0 ? document->GetImage(0) : nullptr;
    font_ = document->FontCount() > 0 ? document->GetFont(0) : nullptr;
    return 1;
  }
  return 0;
}

// ---- pages ----

int TEngineFacade::SelectPage(int page_number) {
  // An encrypted document (state 1) has the page decrypted before it is selected. SelectFont
  // resets the size to 12, so the new page's own font size, read beforehand, is put back when it
  // is positive.
  TPDFPageTree* tree = document_->PageTree();
  if (!tree) return 0;
  if (document_->EncryptionState() == 1) tree->DecryptPage();
  tree->SelectPage(page_number);
  const double size = tree->Painter().FontSize();
  if (font_) {
    SelectFont(font_);
    if (size > 0) SetTextSize(size);
  }
  return tree->SelectedPageNumber() == page_number ? 1 : 0;
}

// The new page is appended after the last one, with the size of the tree's current page in points.
// The answer is its number, or 0 when the page count did not grow by one.
int TEngineFacade::NewPage() {
  TPDFPageTree* tree = document_->PageTree();
  if (!tree) return 0;
  const int count = document_->PageCount();
  const double width = tree->PageWidth();
  const double height = tree->PageHeight();
  tree->InsertPages(count + 1, 1, width, height);
  if (font_) SelectFont(font_);
  return document_->PageCount() == count + 1 ? count + 1 : 0;
}

// Points times unit_factor gives the current unit: an A4 width of 595.28 points reads as 210 in
// millimetres.
double TEngineFacade::PageWidth() {
  TPDFPageTree* tree = document_->PageTree();
  return tree ? tree->PageWidth() * document_->unit_factor : 0;
}

double TEngineFacade::PageHeight() {
  TPDFPageTree* tree = document_->PageTree();
  return tree ? tree->PageHeight() * document_->unit_factor : 0;
}

// Values in the current unit become points first; a side outside the writable range, such as 0,
// answers 0 and leaves the page as it is.
int TEngineFacade::SetPageDimensions(double width, double height) {
  TPDFPageTree* tree = document_->PageTree();
  if (!tree || !tree->SelectedPage()) return 0;
  const double w = LengthToPoints(width);
  const double h = LengthToPoints(height);
  if (!WritablePageExtent(w) || !WritablePageExtent(h)) return 0;
  tree->SetPageSize(w, h);
  return 1;
}

// Matching ignores ASCII case. The first "LANDSCAPE" is removed and the rest trimmed; the sides
// are then swapped unless the rest is LEDGER. For example, "a4 Landscape" gives "A4", 595.28 x
// 841.89 points, swapped to 841.89 x 595.28. Without LANDSCAPE nothing is trimmed, so " A4"
// matches no row. On no match, width and height are left untouched.
bool PaperSizeInPoints(const std::string& paper_name, double& width, double& height) {
  std::string text = paper_name;
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  bool turned = false;
  const size_t at = text.find("LANDSCAPE");
  if (at != std::string::npos) {
    text.erase(at, 9);
    text = TrimBlanks(text);
    turned = text != "LEDGER";
  }
  for (const PaperSize& row : PaperSizeTable()) {
    if (text != row.name) continue;
    width = row.width_mm / kMillimetresPerInch * kPointsPerInch;
    height = row.height_mm / kMillimetresPerInch * kPointsPerInch;
    if (turned) std::swap(width, height);
    return true;
  }
  return false;
}

int TEngineFacade::SetPageSize(const std::string& paper_name) {
  TPDFPageTree* tree = document_->PageTree();
  double width = 0, height = 0;
  if (!PaperSizeInPoints(paper_name, width, height)) return 0;
  if (!tree || !tree->SelectedPage()) return 0;
  tree->SetPageSize(width, height);
  return 1;
}

// ---- units and origin ----

int TEngineFacade::SetMeasurementUnits(int units) {
  // Any value other than 1 (millimetres) or 2 (inches) means points; the call always answers 1.
  switch (units) {
    case 1: document_->unit_factor = kMillimetresPerInch / kPointsPerInch; break;
    case 2: document_->unit_factor = 1 / kPointsPerInch; break;
    default: document_->unit_factor = 1.0; break;
  }
  return 1;
}

int TEngineFacade::SetOrigin(int origin) {
  // Values outside 0..3 fall back to origin 0.
  document_->origin = (origin < 0 || origin > 3) ? 0 : origin;
  return 1;
}

// For example, 10 millimetres gives 10 / (25.4/72) = 28.35 points.
double TEngineFacade::LengthToPoints(double x) const { return x / document_->unit_factor; }

double TEngineFacade::XToPoints(double x) {
  const double points = LengthToPoints(x);
  // PageWidth() / unit_factor is the page width in points, so with a 600-point page and x = 100
  // points, origins 2 and 3 give 500.
  if (document_->origin == 2 || document_->origin == 3) return PageWidth() / document_->unit_factor - points;
  return points;
}

double TEngineFacade::YToPoints(double y) {
  const double points = LengthToPoints(y);
  // Origins 1 and 2 mirror y against the page height in the same way.
  if (document_->origin == 1 || document_->origin == 2) return PageHeight() / document_->unit_factor - points;
  return points;
}

// ---- drawing ----

int TEngineFacade::SetFillColor(double red, double green, double blue) {
  TPDFPageTree* tree = document_->PageTree();
  if (!tree) return 0;
  tree->Painter().SetFillColor(red, green, blue);
  // The flag records that a fill colour has been set on this document.
  document_->fill_colour_set = true;
  return 1;
}

int TEngineFacade::DrawBox(double left, double top, double width, double height, int options) {
  TPDFPageTree* tree = document_->PageTree();
  if (!tree) return 0;
  // Option 0 strokes, 1 fills and 2 does both; any other value draws the box with neither.
  const bool fill = options == 1 || options == 2;
  const bool stroke = options == 0 || options == 2;
  tree->Painter().DrawBox(fill, stroke, XToPoints(left), YToPoints(top), LengthToPoints(width),
                          LengthToPoints(height));
  return 1;
}

int TEngineFacade::DrawImage(double left, double top, double width, double height) {
  TPDFPageTree* tree = document_->PageTree();
  if (!image_ || !tree) return 0;
  // The image is added to the page's resources before it is drawn; without a selected image
  // nothing is drawn and the answer is 0.
  tree->AddImageResource(*image_);
  tree->Painter().DrawImage(*image_, XToPoints(left), YToPoints(top), LengthToPoints(width),
                            LengthToPoints(height));
  return 1;
}

int TEngineFacade::DrawScaledImage(double left, double top, double scale) {
  TPDFPageTree* tree = document_->PageTree();
  if (!image_ || !tree) return 0;
  tree->AddImageResource(*image_);
  // The drawn size is the image's width and height times scale, passed on as they are, without
  // LengthToPoints.
  tree->Painter().DrawImage(*image_, XToPoints(left), YToPoints(top), scale * image_->width,
                            scale * image_->height);
  return 1;
}

int TEngineFacade::SetTransparency(int transparency) {
  if (transparency < 0 || transparency > 100) return 0;
  // The document takes an opacity: a transparency of 30 becomes 70. Values outside 0..100 answer 0
  // and change nothing.
  document_->SetTransparency(100 - transparency);
  return 1;
}

// ---- images ----

int TEngineFacade::ImageWidth() {
  return image_ ? image_->width : 0;
}

int TEngineFacade::ImageHeight() {
  return image_ ? image_->height : 0;
}

int TEngineFacade::SelectImage(TPDFImage* image) {
  // Only an image owned by the current document can become the current image.
  if (!document_->OwnsImage(image)) return 0;
  image_ = image;
  return 1;
}

// A missing file, a caught input failure or no image answers null and keeps the previous
// selection. On success the new image becomes the current one.
TPDFImage* TEngineFacade::AddImageFromFile(const std::string& file_name, int index) {
  if (!FileExists(file_name)) return nullptr;
  std::shared_ptr<TPDFImage> image;
  if (CatchInputFailure([&] { image = kestrane::AddImageFromFile(*document_, file_name, index); }) || !image)
    return nullptr;
  image_ = image.get();
  return image_;
}

int TEngineFacade::OpenTiffPages(const std::string& file_name) {
  // The previous source is dropped first, so after a failed open none is held and AddTiffPage
  // answers null.
  tiff_pages_.reset();
  auto pages = std::make_unique<TTiffPageSource>();
  if (!pages->Open(file_name)) return 0;
  tiff_pages_ = std::move(pages);
  return 1;
}

TPDFImage* TEngineFacade::AddTiffPage(int page_number) {
  if (!tiff_pages_) return nullptr;
  std::shared_ptr<TPDFImage> image;
  if (CatchInputFailure([&] { image = tiff_pages_->AddPage(*document_, page_number); }) || !image) return nullptr;
  image_ = image.get();
  return image_;
}

void TEngineFacade::CloseTiffPages() { tiff_pages_.reset(); }

// ---- compression, open action, security ----

int TEngineFacade::CompressImages(int flag) {
  // Only 0 or 1 are stored; any other value answers 0.
  if (flag != 0 && flag != 1) return 0;
  document_->compress_images = flag;
  return 1;
}

int TEngineFacade::CompressFonts(int flag) {
  if (flag != 0 && flag != 1) return 0;
  document_->compress_fonts = flag;
  return 1;
}

int TEngineFacade::CompressContent() {
  document_->CompressContent();
  return 1;
}

int TEngineFacade::SetOpenActionDestination(int page, int zoom) {
  // A zoom outside -2..1600 is refused before the document is touched.
  if (zoom < -2 || zoom > 1600) return 0;
  return document_->SetOpenAction(page, zoom);
}

// Bit i is set only when the i-th argument is exactly 1, in argument order: printing is bit 0 and
// high-quality printing bit 7. So printing = 1 and high_quality_printing = 1, with the rest 0,
// give flags 0x81.
uint32_t TEngineFacade::Permissions(int printing, int copying, int changing, int comments, int form_filling,
                                    int accessibility, int assembly, int high_quality_printing) {
  const int granted[8] = {printing, copying,       changing, comments,
                          form_filling, accessibility, assembly, high_quality_printing};
  uint8_t flags = 0;
  for (int i = 0; i < 8; ++i)
    if (granted[i] == 1) flags = static_cast<uint8_t>(flags | (1u << i));
  return MakePermissionWord(flags);
}

int TEngineFacade::Encrypt(const std::string& owner, const std::string& user, int strength, uint32_t permissions,
                           Failure* why) {
  // The failure value is passed out through `why` when one is given; any failure answers 0.
  const Failure failure = document_->EncryptWithPermissionWord(owner, user, strength, permissions);
  if (why) *why = failure;
  return failure ? 0 : 1;
}

int TEngineFacade::Encrypted() { return document_->EncryptionState(); }

// ---- fonts ----

TPDFFont* TEngineFacade::AddStandardFont(int font_number) {
  // A new standard font also becomes the current font, with size 12.
  TPDFFont* font = document_->AddStandardFont(font_number);
  if (!font) return nullptr;
  SelectFont(font);
  return font;
}

// The font must belong to the current document. Selecting it adds it to the page's resources and
// resets the size to 12.
int TEngineFacade::SelectFont(TPDFFont* font) {
  TPDFPageTree* tree = document_->PageTree();
  if (!document_->OwnsFont(font) || !tree) return 0;
  font_ = font;
  tree->AddFontResource(*font);
  tree->Painter().SetFont(font, 12);
  return 1;
}

int TEngineFacade::SetTextSize(double size) {
  // A document with no font first gets standard font 4, which AddStandardFont also selects.
  if (document_->FontCount() == 0) AddStandardFont(4);
  TPDFPageTree* tree = document_->PageTree();
  if (!font_ || !tree) return 0;
  tree->Painter().SetFont(font_, size);
  return 1;
}

double TEngineFacade::GetTextSize() {
  TPDFPageTree* tree = document_->PageTree();
  // Without a page tree the size reads as 0.
  return tree ? tree->Painter().FontSize() : 0;
}

}  // namespace kestrane
