#include "library/argument_checks.h"

#include <algorithm>
#include <array>

#include "engine/errors.h"
#include "engine/file_functions.h"
#include "engine/pdf_number_text.h"
#include "library/page_room.h"
#include "library/page_count.h"
#include "platform/decimal_separator.h"
#include "platform/file_system.h"
#include "platform/utf.h"

namespace kestrane {

namespace {

// Transparency is a percentage.
constexpr int kMostTransparent = 100;

std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

std::string Trim(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  return std::string(text.substr(begin, end - begin));
}

// A colour component: empty means 1; anything else must be a number in the machine's notation.
bool ReadColour(const char* text, double& out) {
  if (!text || !*text) {
    out = 1;
    return true;
  }
  return ParseColourNumber(text, platform::MachineDecimalSeparator(), out);
}

bool IsAcceptedExtension(const std::string& upper) {
  static const std::array<const char*, 8> kAccepted = {".TIF", ".TIFF", ".PNG", ".JPG",
                                                       ".GIF", ".WMF",  ".BMP", ".EMF"};
  for (const char* accepted : kAccepted)
    if (upper == accepted) return true;
  return false;
}

// The text less its last four characters (UTF-16 units of UTF-8 text; bytes otherwise).
std::string DropLastFourCharacters(const std::string& text) {
  std::u16string wide;
  std::string narrow;
  if (platform::Utf8ToUtf16(text, wide)) {
    wide.resize(wide.size() > 4 ? wide.size() - 4 : 0);
    if (platform::Utf16ToUtf8(wide, narrow)) return narrow;
  }
  return text.size() > 4 ? text.substr(0, text.size() - 4) : std::string();
}

bool NamesSourceItself(const std::string& target, const std::string& source) {
  return platform::SameFile(target, source);
}

// Whether the page arguments can leave a page and a picture area on it, as far as that is known
// before the picture is read. With a paper name the page is the paper and the picture area the
// paper less the border on every side. Without one, width 0 takes the picture's own size (the
// height is then not looked at), which only the conversion knows; otherwise the area is width x
// height. A positive border may still shrink for a small picture, so only a border of 0 or less
// counts here in full; the conversion checks the page again once it knows the picture.
bool PageArgumentsHaveRoom(const ConversionState& s) {
  if (!s.paper_format.empty()) return PaperHasRoom(ResolvePaper(s.paper_format), s.border);
  if (s.width == 0) return true;
  return PageHasRoom(s.width, s.height, std::min(s.border, 0));
}

}  // namespace

std::string FileNameOfPath(std::string_view path) {
  const size_t cut = path.find_last_of("/\\:");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string ExtensionOfPath(std::string_view path) {
  const std::string name = FileNameOfPath(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool IsBlank(std::string_view text) { return Trim(text).empty(); }

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

int CheckConversionArguments(const VorlentaArguments& a, ConversionState& s) {
  // 1. The source must be an existing regular file with a valid UTF-8 name. File names stay
  // these UTF-8 bytes from here to the system call: they are checked, never converted.
  const std::string source = Text(a.source_file);
  if (!FileExists(source)) return KESTRANE_SOURCE_MISSING;

  // 2. A given target must contain ".PDF" and must not be the source file itself.
  const std::string target = Text(a.target_file);
  if (!IsBlank(target)) {
    if (AsciiUpper(target).find(".PDF") == std::string::npos) return KESTRANE_BAD_TARGET;
    if (NamesSourceItself(target, source)) return KESTRANE_BAD_TARGET;
  }

  // 3.-4. Numbers.
  s.tiff_page = (a.tiff_page > kHighestTiffPage && a.tiff_page != kEveryPage) ? 0 : a.tiff_page;
  s.transparency = (a.transparency < 0 || a.transparency > kMostTransparent) ? 0 : a.transparency;
  s.position = (a.position < kPositionTop || a.position > kPositionBelowBorder) ? kPositionCentred : a.position;
  s.encryption_mode = (a.encryption < kNoEncryption || a.encryption > kAesWith128Bits) ? kNoEncryption : a.encryption;
  s.border = a.border;
  s.width = a.width;
  s.height = a.height;
  s.compress = a.compress;

  // 5. Paper format.
  s.paper_format = Trim(Text(a.paper_format));
  if (!s.paper_format.empty()) {
    s.width = 0;
    s.height = 0;
  }

  // 6. Colours, in the order red, green, blue.
  if (!ReadColour(a.red, s.red) || !ReadColour(a.green, s.green) || !ReadColour(a.blue, s.blue)) return KESTRANE_BAD_COLOUR;

  // 7. Extension.
  s.source_path = source;
  const std::string extension = ExtensionOfPath(source);
  const std::string upper_extension = AsciiUpper(extension);
  if (!IsAcceptedExtension(upper_extension)) return KESTRANE_BAD_EXTENSION;

  // 8.-9. TIFF pages.
  s.is_tiff = upper_extension == ".TIF" || upper_extension == ".TIFF";
  if (s.is_tiff) {
    s.tiff_page_count = CountTiffPages(a.source_file);
    if (s.tiff_page == 0) s.tiff_page = 1;
  } else {
    s.tiff_page = 0;
    s.tiff_page_count = 0;
  }
  if (const int refused = CheckTiffPageLimits(s.tiff_page, s.tiff_page_count)) return refused;

  // 10. Derived names.
  const std::string file_name = FileNameOfPath(source);
  const size_t at = file_name.find(extension);
  s.base_name = file_name.substr(0, at);
  s.short_extension = extension.substr(1, 3);

  // 11. Target.
  s.default_target = source + ".pdf";
  s.target_path = IsBlank(target) ? s.default_target : target;
  if (IsBlank(target) && NamesSourceItself(s.target_path, source)) return KESTRANE_BAD_TARGET;
  if (!PageArgumentsHaveRoom(s)) return KESTRANE_NO_ROOM;

  // 12.-15. Information texts and passwords.
  const std::string title = Text(a.title);
  s.title = IsBlank(title) ? DropLastFourCharacters(FileNameOfPath(Trim(source))) : title;
  const std::string keywords = Text(a.keywords);
  s.keywords = IsBlank(keywords) ? s.base_name + " " + s.short_extension : keywords;
  s.author = (!a.author || !*a.author) ? std::string(kProductName) : std::string(a.author);
  s.subject = Text(a.subject);
  s.master_password = Text(a.master_password);
  s.user_password = Text(a.user_password);

  // 16. Granted flags: 0 allows.
  s.print_granted = a.printing == 0 ? 1 : 0;
  s.copy_granted = a.copying == 0 ? 1 : 0;
  s.change_granted = a.changing == 0 ? 1 : 0;
  s.comment_granted = a.comments == 0 ? 1 : 0;
  return 0;
}

}  // namespace kestrane
