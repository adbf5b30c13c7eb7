#include "library/page_count.h"

#include <string>

#include "firstpass/image_page_counter.h"
#include "library/argument_checks.h"
#include "platform/file_system.h"

namespace kestrane {

int CountTiffPages(const char* file_name) {
  const std::string name = file_name ? file_name : "";
  if (!NamesExistingFile(name)) return 9001;
  const std::string extension = AsciiUpper(ExtensionOfPath(name));
  if (extension != ".TIF" && extension != ".TIFF") return 9004;
  return CountImagePages(name);
}

int CheckTiffPageLimits(int tiff_page, int page_count) {
  if (tiff_page >= 1 && page_count >= 1 && page_count <= 8999 && page_count < tiff_page && tiff_page != 99999)
    return 9005;
  if (tiff_page >= 1 && page_count >= 9001) return 9006;
  return 0;
}

}  // namespace kestrane
