/*
 * Writes the scalar PDF objects as PDF text and follows indirect references through the owning
 * store's resolver. ToText fills a fresh string through the virtual AppendText. A string picks hex
 * or escaped literal form by its mode, and a name escapes delimiters and non-printable bytes as
 * #XX. Resolve hands only indirect references to the store's on_resolve_reference callback and
 * returns every other value as given.
 */
#include "engine/pdf_object.h"

#include <cmath>
#include <limits>

#include "engine/pdf_number.h"
#include "engine/pdf_structure.h"

namespace kestrane {

namespace {
const char kHexDigits[] = "0123456789ABCDEF";

// True for bytes 32 and below, 127 and above, and the PDF delimiters; such a byte is written as #
// and two upper-case hex digits, so a space becomes #20.
bool NameByteNeedsEscape(unsigned char c) {
  if (c <= 32 || c >= 127) return true;
  switch (c) {
    case '#': case '%': case '(': case ')': case '/': case '<': case '>':
    case '[': case ']': case '{': case '}':
      return true;
    default:
      return false;
  }
}
}  // namespace

std::string TPDFObject::ToText() const {
  std::string out;
  AppendText(out, 0);
  return out;
}

// An object without an owner is left alone; otherwise the store does the removal.
void TPDFObject::Release() {
  if (owner_) owner_->RemoveObject(this);
}

void TPDFObject::SetIndirect(int number, int generation) {
  indirect_ = true;
  number_ = number;
  generation_ = generation;
}

void TPDFNumeric::AppendText(std::string& out, int) const { out += PdfNumberText(value_, 4); }

int TPDFNumeric::GetInteger() const {
  // NaN and infinities give 0 and never reach the integer conversion.
  if (!std::isfinite(value_)) return 0;
  const double r = std::nearbyint(value_);  // default rounding mode: halves to even
  // The limits are checked before the cast so an out-of-range value is never converted; 3e9 gives
  // INT_MAX and -3e9 gives INT_MIN.
  if (r >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (r <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

void TPDFString::AppendText(std::string& out, int) const {
  if (mode_ == kHex) {
    // Every byte becomes two upper-case hex digits between angle brackets, so the bytes 0x0A 0xFF
    // give "<0AFF>".
    out.reserve(out.size() + value_.size() * 2 + 2);
    out += '<';
    for (unsigned char c : value_) {
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 15];
    }
    out += '>';
    return;
  }
  // The first pass sizes the output exactly: 2 for the parentheses, 2 per escaped byte and 1 for
  // every other byte. For "a(b" that is 2+1+2+1 = 6.
  size_t length = 2;
  for (unsigned char c : value_) {
    switch (c) {
      case 8: case 9: case 10: case 12: case 13: case '(': case ')': case '\\':
        length += 2;
        break;
      default:
        length += 1;
    }
  }
  const size_t start = out.size();
  // The second pass writes through a raw pointer, so this size must match its writes exactly; the
  // closing ')' lands in the last reserved byte.
  out.resize(start + length);
  char* p = out.data() + start;
  *p++ = '(';
  for (unsigned char c : value_) {
    switch (c) {
      case 8: *p++ = '\\'; *p++ = 'b'; break;
      case 9: *p++ = '\\'; *p++ = 't'; break;
      case 10: *p++ = '\\'; *p++ = 'n'; break;
      case 12: *p++ = '\\'; *p++ = 'f'; break;
      case 13: *p++ = '\\'; *p++ = 'r'; break;
      case '(': *p++ = '\\'; *p++ = '('; break;
      case ')': *p++ = '\\'; *p++ = ')'; break;
      case '\\': *p++ = '\\'; *p++ = '\\'; break;
      default: *p++ = static_cast<char>(c);
    }
  }
  *p = ')';
}

void TPDFName::AppendText(std::string& out, int) const {
  out += '/';
  for (unsigned char c : value_) {
    if (NameByteNeedsEscape(c)) {
      out += '#';
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
}

void TPDFIndRef::AppendText(std::string& out, int) const {
  out += std::to_string(ref_number_);
  out += ' ';
  out += std::to_string(ref_generation_);
  out += " R";
}

// Gives nullptr for a null reference, an unowned one, or a store without a resolver. The resolver
// receives the reference itself plus its number and generation.
TPDFObject* ResolveIndRef(const TPDFIndRef* reference) {
  if (!reference || !reference->Owner()) return nullptr;
  auto& resolver = reference->Owner()->on_resolve_reference;
  if (!resolver) return nullptr;
  return resolver(reference, reference->RefNumber(), reference->RefGeneration());
}

TPDFObject* Resolve(TPDFObject* value) {
  // Follows exactly one level and only for the IndRef kind; a reference that resolves to another
  // reference comes back unresolved.
  if (value && value->Kind() == TPDFKind::IndRef) return ResolveIndRef(static_cast<TPDFIndRef*>(value));
  return value;
}

}  // namespace kestrane
