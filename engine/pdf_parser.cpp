/*
 * Reads one PDF object from the start of a text into objects made by a TPDFStructure store, and
 * turns PDF number text into doubles. ParsePdfObject skips leading white space and comments and
 * hands the work to a Scanner. ScanToken picks a reader by the first byte or keyword, and the
 * dictionary and array readers call it again one level deeper for each item. Every reader moves
 * one shared position, which ParsePdfObject reports as the end of the object once one is read. A
 * malformed container ends early and is returned with the items read so far; an unknown first
 * byte, an unbalanced literal string or too deep a nesting yields null.
 */
#include "engine/pdf_parser.h"

#include <cstdint>
#include <limits>

#include "engine/pdf_structure.h"

namespace kestrane {

bool IsPdfWhiteSpace(unsigned char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

bool IsPdfDelimiter(unsigned char c) {
  switch (c) {
    case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{':
      return true;
    default:
      return false;
  }
}

bool IsDecimalDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(unsigned char c) {
  return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

namespace {

std::string Trim(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

// Whole text as a signed decimal integer; false on anything else or on overflow.
bool ToInt64(const std::string& text, int64_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  uint64_t v = 0;
  for (; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!IsDecimalDigit(c)) return false;
    // The digit is refused when v * 10 + digit would pass the int64 maximum, so the check comes
    // before the product is formed.
    if (v > (static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) - (c - '0')) / 10) return false;
    v = v * 10 + (c - '0');
  }
  value = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  return true;
}

int64_t ToInt64Def(const std::string& text, int64_t fallback) {
  int64_t value = 0;
  return ToInt64(text, value) ? value : fallback;
}

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Containers nest at most this deep, so that a parsed value, even as a stream's dictionary,
// stays within the depth the writer accepts.
constexpr int kMaxContainerDepth = TPDFObject::kMaxDepth - 2;

class Scanner {
 public:
  Scanner(TPDFStructure& store, const std::string& text) : store_(store), text_(text), size_(text.size()) {}

  // Any run of white space and comments.
  void SkipWhiteSpace() {
    // A comment runs to the next line feed or carriage return, which the next round then skips as
    // white space.
    while (pos_ < size_) {
      const unsigned char c = Byte(pos_);
      if (IsPdfWhiteSpace(c)) {
        ++pos_;
      } else if (c == '%') {
        while (pos_ < size_ && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
      } else {
        break;
      }
    }
  }

  TPDFObject* ScanToken(int depth) {
    if (pos_ >= size_) return nullptr;
    const size_t left = size_ - pos_;  // bytes from the current one on
    const unsigned char c = Byte(pos_);
    // A dictionary or array is started only below the depth limit, otherwise null ends the
    // enclosing container; "<<" with fewer than five bytes from it on falls through to the hex
    // string reader, and "[" with fewer than three returns null.
    if (left >= 5 && c == '<' && Byte(pos_ + 1) == '<') return depth < kMaxContainerDepth ? ScanDictionary(depth) : nullptr;
    if (left >= 3 && c == '[') return depth < kMaxContainerDepth ? ScanArray(depth) : nullptr;
    if (MatchKeyword("true")) {
      pos_ += 4;
      return store_.NewBoolean(true);
    }
    if (MatchKeyword("false")) {
      pos_ += 5;
      return store_.NewBoolean(false);
    }
    if (MatchKeyword("null")) {
      pos_ += 4;
      return store_.NewNull();
    }
    if (c == '-' || c == '+' || c == '.' || IsDecimalDigit(c)) return ScanNumberOrReference();
    if (c == '(') return ScanLiteralString();
    if (left >= 2 && c == '<') return ScanHexString();
    if (c == '/') return ScanName();
    return nullptr;
  }

  size_t Position() const { return pos_; }

 private:
  unsigned char Byte(size_t at) const { return at < size_ ? static_cast<unsigned char>(text_[at]) : 0; }

  // The keyword stands at the position and ends the text or is followed by white space or
  // a delimiter.
  bool MatchKeyword(const char* keyword) const {
    const size_t n = std::char_traits<char>::length(keyword);
    if (size_ - pos_ < n || text_.compare(pos_, n, keyword) != 0) return false;
    if (pos_ + n == size_) return true;
    const unsigned char after = Byte(pos_ + n);
    return IsPdfWhiteSpace(after) || IsPdfDelimiter(after);
  }

  TPDFObject* ScanDictionary(int depth) {
    pos_ += 2;
    TPDFDictionary* dictionary = store_.NewDictionary();
    // Pairs are read until a key is not a name or has no value; the dictionary read so far is
    // returned, and the closing ">>" is consumed only if it is there.
    for (;;) {
      SkipWhiteSpace();
      TPDFObject* key = ScanToken(depth + 1);
      SkipWhiteSpace();
      auto* name = key ? As<TPDFName>(key) : nullptr;
      TPDFObject* value = name ? ScanToken(depth + 1) : nullptr;
      if (!name || !value) break;
      dictionary->SetPair(name, value);
    }
    if (pos_ + 1 < size_ && text_[pos_] == '>' && text_[pos_ + 1] == '>') pos_ += 2;
    return dictionary;
  }

  TPDFObject* ScanArray(int depth) {
    ++pos_;
    TPDFArray* array = store_.NewEmptyArray();
    for (;;) {
      SkipWhiteSpace();
      TPDFObject* item = ScanToken(depth + 1);
      // Any unreadable item, the closing "]" included, ends the array.
      if (!item) break;
      array->Add(item);
    }
    if (pos_ < size_ && text_[pos_] == ']') ++pos_;
    return array;
  }

  // A sign or digit or point, then digits and at most one point.
  std::string ReadNumberToken() {
    const size_t start = pos_;
    bool point = text_[pos_] == '.';
    ++pos_;
    while (pos_ < size_) {
      const unsigned char c = Byte(pos_);
      if (IsDecimalDigit(c)) {
        ++pos_;
      } else if (c == '.' && !point) {
        point = true;
        ++pos_;
      } else {
        break;
      }
    }
    // Normalizes for the number parsers: "+5" becomes "5", ".5" becomes "0.5", "5." becomes "5.0",
    // and a lone "." becomes "0.0".
    std::string token = text_.substr(start, pos_ - start);
    if (token[0] == '+') token.erase(0, 1);
    if (!token.empty() && token[0] == '.') token = "0" + token;
    if (!token.empty() && token.back() == '.') token += '0';
    return token;
  }

  TPDFObject* ScanNumberOrReference() {
    const std::string first = ReadNumberToken();
    const bool integral = first.find('.') == std::string::npos;
    const double value = integral && first.size() < 9 ? static_cast<double>(ToInt64Def(first, 0)) : ParsePdfNumber(first);
    const size_t after_first = pos_;
    if (integral) {
      SkipWhiteSpace();
      // Only an integer followed by a second number and "R" is a reference: "12 0 R" gives object
      // 12, generation 0, with the position past the R.
      if (IsDecimalDigit(Byte(pos_))) {
        const std::string second = ReadNumberToken();
        SkipWhiteSpace();
        if (Byte(pos_) == 'R') {
          int64_t number = 0, generation = 0;
          bool fits = ToInt64(first, number);
          if (second.find('.') == std::string::npos) {
            fits = fits && ToInt64(second, generation);
          } else {
            generation = static_cast<int64_t>(ParsePdfNumber(second));
          }
          const int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
          // A number outside the int range, or a first part that ToInt64 rejects, leaves the text
          // read as a plain number.
          if (fits && number >= lo && number <= hi && generation >= lo && generation <= hi) {
            ++pos_;
            return store_.NewIndRef(static_cast<int>(number), static_cast<int>(generation));
          }
        }
      }
    }
    // Otherwise the position goes back to just after the first number, so in "12 0" the 0 is left
    // for the next read.
    pos_ = after_first;
    return store_.NewNumeric(value);
  }

  TPDFObject* ScanLiteralString() {
    size_t i = pos_ + 1;
    int depth = 1;
    // Nested parentheses are counted, and a backslash keeps the following byte out of the count;
    // if the text ends before the count reaches zero, null is returned and the position stays
    // where it was.
    while (i < size_ && depth > 0) {
      const char c = text_[i];
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        --depth;
      } else if (c == '\\' && i + 1 < size_) {
        ++i;  // the escaped byte never opens or closes
      }
      ++i;
    }
    if (depth != 0) return nullptr;
    const std::string content = text_.substr(pos_ + 1, i - pos_ - 2);
    pos_ = i;
    std::string out;
    out.reserve(content.size());
    const size_t n = content.size();
    for (size_t k = 0; k < n; ++k) {
      const char c = content[k];
      // A bare carriage return, or a carriage return plus line feed, becomes one line feed.
      if (c == '\r') {
        out += '\n';
        if (k + 1 < n && content[k + 1] == '\n') ++k;
        continue;
      }
      if (c != '\\' || k + 1 == n) {
        out += c;
        continue;
      }
      const char e = content[k + 1];
      if (IsDecimalDigit(static_cast<unsigned char>(e))) {
        // Up to three digits are combined at base 8 and the low byte is kept: \101 gives 1·64 +
        // 0·8 + 1 = 65.
        int v = 0, digits = 0;
        size_t j = k + 1;
        while (j < n && digits < 3 && IsDecimalDigit(static_cast<unsigned char>(content[j]))) {
          v = v * 8 + (content[j] - '0');
          ++j;
          ++digits;
        }
        out += static_cast<char>(v & 0xFF);
        k = j - 1;
        continue;
      }
      switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case '(': case ')': case '\\': out += e; break;
        // A backslash before a line end joins the lines: the backslash and the line end, CR LF
        // included, add nothing.
        case '\n': break;
        case '\r':
          if (k + 2 < n && content[k + 2] == '\n') ++k;
          break;
        default:
          // An unknown escape keeps its backslash, and skipping the ++k below lets the byte after
          // it be read as an ordinary one.
          out += '\\';
          continue;  // the next byte is read as an ordinary one
      }
      ++k;
    }
    return store_.NewString(std::move(out), TPDFString::kLiteral);
  }

  TPDFObject* ScanHexString() {
    // The content runs to the first ">", or to just before the last byte of the text.
    const size_t open = pos_;
    const size_t close = text_.find('>', open + 1);
    const size_t content_end = close == std::string::npos ? size_ - 1 : close;
    pos_ = close == std::string::npos ? size_ : close + 1;
    std::string digits;
    for (size_t i = open + 1; i < content_end; ++i)
      if (IsHexDigit(Byte(i))) digits += static_cast<char>(Byte(i));
    // Non-hex bytes are skipped and an odd digit count gets a trailing 0: <ABC> reads as AB C0,
    // the bytes 171 and 192.
    if (digits.size() % 2) digits += '0';
    std::string out;
    out.reserve(digits.size() / 2);
    for (size_t i = 0; i < digits.size(); i += 2)
      out += static_cast<char>(HexValue(static_cast<unsigned char>(digits[i])) * 16 +
                               HexValue(static_cast<unsigned char>(digits[i + 1])));
    return store_.NewString(std::move(out), TPDFString::kHex);
  }

  TPDFObject* ScanName() {
    size_t end = pos_ + 1;
    while (end < size_ && !IsPdfWhiteSpace(Byte(end)) && !IsPdfDelimiter(Byte(end))) ++end;
    std::string name;
    name.reserve(end - pos_ - 1);
    for (size_t i = pos_ + 1; i < end; ++i) {
      // #xx with two hex digits inside the name stands for one byte, so /A#20B is the name "A B";
      // a # without them is kept as it is.
      if (text_[i] == '#' && i + 2 < end && IsHexDigit(Byte(i + 1)) && IsHexDigit(Byte(i + 2))) {
        name += static_cast<char>(HexValue(Byte(i + 1)) * 16 + HexValue(Byte(i + 2)));
        i += 2;
      } else {
        name += text_[i];
      }
    }
    pos_ = end;
    return store_.NewName(std::move(name));
  }

  TPDFStructure& store_;
  const std::string& text_;
  const size_t size_;
  size_t pos_ = 0;
};

}  // namespace

TPDFObject* ParsePdfObject(TPDFStructure& store, const std::string& text, size_t& end) {
  // end stays 0 unless an object is read; it then marks the byte after the object, before any
  // trailing white space.
  end = 0;
  if (text.empty()) return nullptr;
  Scanner scanner(store, text);
  scanner.SkipWhiteSpace();
  TPDFObject* result = scanner.ScanToken(0);
  if (result) end = scanner.Position();
  return result;
}

TPDFObject* ParsePdfObject(TPDFStructure& store, const std::string& text) {
  size_t end = 0;
  return ParsePdfObject(store, text, end);
}

double ParsePdfNumber(const std::string& raw) {
  if (!IsPdfNumber(raw)) return 0;
  const std::string text = Trim(raw);
  const size_t point = text.find('.');
  if (point == std::string::npos) return static_cast<double>(ToInt64Def(text, 0));
  // The whole part is taken without its sign and the fraction separately, and the sign is applied
  // at the end, so "-0.5" gives -0.5 though its whole part "-0" is 0.
  int64_t whole = point == 0 ? 0 : ToInt64Def(text.substr(0, point), 0);
  if (whole < 0) whole = -whole;
  const std::string fraction = text.substr(point + 1, 9);
  double value = static_cast<double>(whole);
  if (!fraction.empty()) {
    double scale = 1;
    for (size_t i = 0; i < fraction.size(); ++i) scale *= 10;
    value += static_cast<double>(ToInt64Def(fraction, 0)) / scale;
  }
  if (text.find('-') != std::string::npos) value = -value;
  return value;
}

bool IsPdfNumber(const std::string& raw) {
  const std::string text = Trim(raw);
  const size_t minus = text.find('-');
  // A minus sign is allowed only first; a lone "-" or "." passes here and ParsePdfNumber turns it
  // into 0.
  if (minus != std::string::npos && minus != 0) return false;
  int points = 0;
  for (const char c : text) {
    if (c == '.') {
      ++points;
    } else if (c != '-' && !IsDecimalDigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return points <= 1;
}

}  // namespace kestrane
