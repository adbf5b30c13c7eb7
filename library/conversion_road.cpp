#include "library/conversion_road.h"

#include "engine/pdf_date.h"
#include "engine/pdf_document.h"
#include "platform/utf.h"

namespace kestrane {

namespace {

// Caller texts arrive as UTF-8; a text that is not valid UTF-8 is read byte by byte.
std::u16string WideFromCallerText(const std::string& text) {
  std::u16string wide;
  if (platform::Utf8ToUtf16(text, wide)) return wide;
  wide.clear();
  for (unsigned char c : text) wide += static_cast<char16_t>(c);
  return wide;
}

const char* VersionForMode(int mode) {
  switch (mode) {
    case 1: return "1.3";
    case 3: return "1.6";
    default: return "1.4";
  }
}

}  // namespace

// Until the image readers and the two passes exist, the conversion writes a one-page
// document carrying the caller's information entries.
int RunConversionRoad(const ConversionState& s) {
  TPDFDocument document;
  document.NewDocument();
  document.SetVersionText(VersionForMode(s.encryption_mode));
  document.SetInfoWide("Author", WideFromCallerText(s.author));
  document.SetInfoWide("Title", WideFromCallerText(s.title));
  document.SetInfoWide("Subject", WideFromCallerText(s.subject));
  document.SetInfoWide("Keywords", WideFromCallerText(s.keywords));
  document.SetInfoWide("Creator", WideFromCallerText(kProductName));
  document.SetInfoWide("Producer", WideFromCallerText(kProductName));
  const std::string now = PdfDateString();
  document.SetInfo("CreationDate", now);
  document.SetInfo("ModDate", now);
  std::u16string target;
  if (!platform::Utf8ToUtf16(s.target_path, target)) return 9008;
  return document.SaveToFile(target) ? 1 : 9008;
}

}  // namespace kestrane
