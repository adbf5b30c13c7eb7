// Turns the texts of the H_Kestrane window into the arguments of the two exports. Kept free of
// any window code so that it runs without a display.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrane::testapp {

// The texts of the window's fields that feed `Vorlenta`, named after what they hold.
struct FormTexts {
  std::string source;
  std::string target;
  std::string title;
  std::string author;
  std::string keywords;
  std::string paper_format;
  std::string tiff_page;
  std::string compress;
  std::string position;
  std::string border;
  std::string transparency;
  std::string width;
  std::string height;
  std::string printing;
  std::string copying;
  std::string changing;
  std::string encryption;
  std::string master_password;
  std::string user_password;
  std::string subject;
  std::string red;
  std::string green;
  std::string blue;
  std::string comments;
};

// The 24 arguments of `Vorlenta`, in the export's own terms.
struct VorlentaCall {
  std::string source_file;
  std::string target_file;
  int tiff_page = 0;
  std::string title;
  std::string author;
  std::string subject;
  std::string keywords;
  int border = 0;
  std::string paper_format;
  int width = 0;
  int height = 0;
  std::string red;
  std::string green;
  std::string blue;
  int position = 0;
  int transparency = 0;
  int compress = 0;
  int printing = 0;
  int copying = 0;
  int changing = 0;
  int comments = 0;
  int encryption = 0;
  std::string master_password;
  std::string user_password;
};

// Either the call to make or the message of the number field that stopped it.
struct VorlentaCallOrError {
  std::optional<VorlentaCall> call;
  std::string error;
};

using VorlentaFunction = int (*)(const char*, const char*, int, const char*, const char*, const char*,
                                 const char*, int, const char*, int, int, const char*, const char*,
                                 const char*, int, int, int, int, int, int, int, int, const char*,
                                 const char*);

// Reads a whole number: leading blanks, an optional sign, then decimal digits or "$" and
// hexadecimal digits, nothing after them. Decimal values must fit in 32 bits; hexadecimal ones
// take up to 32 bits and wrap into the signed range ("$FFFFFFFF" is -1). Nothing else is a number.
inline std::optional<std::int32_t> ParseWholeNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i < text.size() && text[i] == '$') {
    ++i;
    if (i == text.size()) return std::nullopt;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return std::nullopt;
      value = value * 16 + static_cast<std::uint64_t>(digit);
      if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    std::uint32_t bits = static_cast<std::uint32_t>(value);
    if (negative) bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
  }
  if (i == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// The message shown for a number field whose text is not a whole number.
inline std::string InvalidNumberMessage(std::string_view text) {
  return "'" + std::string(text) + "' is not a valid integer value";
}

// Removes leading and trailing blanks and control characters (bytes 0 to 32).
inline std::string TrimBlanksAndControls(std::string_view text) {
  std::size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return std::string(text.substr(first, last - first));
}

// Builds the call from the window's texts. Number fields are read in the window's fixed order
// (TIFF page, compress, position, border, transparency, width, height, printing, copying,
// changing, comments, encryption); an empty field gives 0, and the first field that holds no
// whole number stops the build with its message.
inline VorlentaCallOrError BuildVorlentaCall(const FormTexts& f) {
  VorlentaCall c;
  struct NumberField {
    const std::string* text;
    int* target;
  };
  const NumberField numbers[] = {
      {&f.tiff_page, &c.tiff_page}, {&f.compress, &c.compress},         {&f.position, &c.position},
      {&f.border, &c.border},       {&f.transparency, &c.transparency}, {&f.width, &c.width},
      {&f.height, &c.height},       {&f.printing, &c.printing},         {&f.copying, &c.copying},
      {&f.changing, &c.changing},   {&f.comments, &c.comments},         {&f.encryption, &c.encryption},
  };
  for (const NumberField& n : numbers) {
    if (n.text->empty()) {
      *n.target = 0;
      continue;
    }
    const std::optional<std::int32_t> value = ParseWholeNumber(*n.text);
    if (!value) return {std::nullopt, InvalidNumberMessage(*n.text)};
    *n.target = *value;
  }
  c.user_password = TrimBlanksAndControls(f.user_password);
  c.master_password = TrimBlanksAndControls(f.master_password);
  c.blue = TrimBlanksAndControls(f.blue);
  c.green = TrimBlanksAndControls(f.green);
  c.red = TrimBlanksAndControls(f.red);
  c.paper_format = TrimBlanksAndControls(f.paper_format);
  c.keywords = f.keywords;
  c.subject = f.subject;
  c.author = f.author;
  c.title = f.title;
  c.target_file = f.target;
  c.source_file = f.source;
  return {std::move(c), std::string()};
}

// Calls `Vorlenta` (or a stand-in with its signature) with the built arguments.
inline int CallVorlenta(VorlentaFunction vorlenta, const VorlentaCall& c) {
  return vorlenta(c.source_file.c_str(), c.target_file.c_str(), c.tiff_page, c.title.c_str(),
                  c.author.c_str(), c.subject.c_str(), c.keywords.c_str(), c.border,
                  c.paper_format.c_str(), c.width, c.height, c.red.c_str(), c.green.c_str(),
                  c.blue.c_str(), c.position, c.transparency, c.compress, c.printing, c.copying,
                  c.changing, c.comments, c.encryption, c.master_password.c_str(),
                  c.user_password.c_str());
}

// The target proposed for a chosen source: the source followed by ".pdf".
inline std::string TargetForSource(std::string_view source) { return std::string(source) + ".pdf"; }

// The open dialog's default extension: a chosen name whose file name has no extension and
// that names no existing file gets "." and the extension appended.
inline std::string WithDefaultExtension(std::string_view chosen, std::string_view extension, bool chosen_exists) {
  std::string name(chosen);
  const std::size_t slash = name.find_last_of("/\\:");
  const std::string_view base = std::string_view(name).substr(slash == std::string::npos ? 0 : slash + 1);
  if (chosen_exists || base.empty() || base.find('.') != std::string_view::npos) return name;
  return name + "." + std::string(extension);
}

// The starting text of the colour fields: 1.0 written with the machine's decimal separator.
inline std::string ColourStartText(char decimal_separator) {
  return std::string("1") + decimal_separator + "0";
}

// The caption beside the colour fields, written in the same notation as their starting texts.
inline std::string BackgroundColourCaption(char decimal_separator) {
  const std::string one = ColourStartText(decimal_separator);
  return "backgroundcolor (" + one + "-" + one + "-" + one + " means white)";
}

}  // namespace kestrane::testapp
