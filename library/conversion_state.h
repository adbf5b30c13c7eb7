// The checked and normalised arguments of one conversion, with the names derived from them.
// One object per call: nothing carries from one call to the next.
#pragma once

#include <string>

#include "kestrane.h"

namespace kestrane {

// The TIFF page number that converts every page.
inline constexpr int kEveryPage = KESTRANE_EVERY_PAGE;
// TIFF page numbers above this (every-page mode aside) read as page 1; a file of more pages
// is refused.
inline constexpr int kHighestTiffPage = 9000;

// Where the picture stands on the page.
enum PicturePosition : int { kPositionTop = 0, kPositionCentred = 1, kPositionBelowBorder = 2 };
// How the document is encrypted.
enum EncryptionMode : int { kNoEncryption = 0, kRc4With40Bits = 1, kRc4With128Bits = 2, kAesWith128Bits = 3 };
// The value of the compress argument that compresses fonts, images and page content.
inline constexpr int kCompressOn = 1;

struct ConversionState {
  std::string source_path;
  std::string target_path;      // the default target when the caller gave a blank one
  std::string default_target;   // source path + ".pdf"
  std::string base_name;        // file name up to its extension
  std::string short_extension;  // one to three characters after the dot, as they stand
  int tiff_page = 0;             // 1-based, or kEveryPage
  int tiff_page_count = 0;
  bool is_tiff = false;
  std::string title, author, subject, keywords;
  int border = 0;
  std::string paper_format;  // trimmed: non-empty means paper mode, and names the paper
  int width = 0, height = 0;
  double red = 1, green = 1, blue = 1;
  int position = kPositionCentred;
  int transparency = 0;
  int compress = 0;
  int print_granted = 1, copy_granted = 1, change_granted = 1, comment_granted = 1;
  int encryption_mode = kNoEncryption;
  std::string master_password, user_password;
};

// The 24 arguments as the caller passed them (null pointers read as empty texts).
struct VorlentaArguments {
  const char* source_file;
  const char* target_file;
  int tiff_page;
  const char* title;
  const char* author;
  const char* subject;
  const char* keywords;
  int border;
  const char* paper_format;
  int width;
  int height;
  const char* red;
  const char* green;
  const char* blue;
  int position;
  int transparency;
  int compress;
  int printing;
  int copying;
  int changing;
  int comments;
  int encryption;
  const char* master_password;
  const char* user_password;
};

// The product name written as creator, and as author when the caller gives none.
inline constexpr const char* kProductName = "Kestrane";

}  // namespace kestrane
