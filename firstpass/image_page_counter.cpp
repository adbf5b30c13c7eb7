#include "firstpass/image_page_counter.h"

namespace kestrane {

// Until the TIFF readers exist no page is counted.
int CountImagePages(const std::string&) { return 0; }

}  // namespace kestrane
