// Turns the texts of the H_Kestrane window into the arguments of the two exports. Kept free of
// any window code so that it runs without a display.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrane::testapp {

// The texts of the window's edit fields that feed `Vorlenta`, named after their fields.
struct FormTexts {
  std::string Edit1;   // source file
  std::string Edit3;   // target file
  std::string Edit4;   // title
  std::string Edit5;   // author
  std::string Edit6;   // keywords
  std::string Edit7;   // paper format
  std::string Edit8;   // TIFF page
  std::string Edit9;   // compress
  std::string Edit10;  // position
  std::string Edit11;  // border
  std::string Edit12;  // transparency
  std::string Edit13;  // width
  std::string Edit14;  // height
  std::string Edit15;  // printing
  std::string Edit16;  // copying
  std::string Edit17;  // changing
  std::string Edit18;  // encryption
  std::string Edit19;  // master password
  std::string Edit20;  // user password
  std::string Edit21;  // subject
  std::string Edit22;  // red
  std::string Edit23;  // green
  std::string Edit24;  // blue
  std::string Edit26;  // comments
};

// The 24 arguments of `Vorlenta`, in the export's own terms.
struct VorlentaCall {
  std::string SourceFile;
  std::string TargetFile;
  int TiffPage = 0;
  std::string Title;
  std::string Author;
  std::string Subject;
  std::string Keywords;
  int Border = 0;
  std::string PaperFormat;
  int Width = 0;
  int Height = 0;
  std::string Red;
  std::string Green;
  std::string Blue;
  int Position = 0;
  int Transparency = 0;
  int Compress = 0;
  int Printing = 0;
  int Copying = 0;
  int Changing = 0;
  int Comments = 0;
  int Encryption = 0;
  std::string MasterPassword;
  std::string UserPassword;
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
      {&f.Edit8, &c.TiffPage},   {&f.Edit9, &c.Compress},  {&f.Edit10, &c.Position},
      {&f.Edit11, &c.Border},    {&f.Edit12, &c.Transparency}, {&f.Edit13, &c.Width},
      {&f.Edit14, &c.Height},    {&f.Edit15, &c.Printing}, {&f.Edit16, &c.Copying},
      {&f.Edit17, &c.Changing},  {&f.Edit26, &c.Comments}, {&f.Edit18, &c.Encryption},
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
  c.UserPassword = TrimBlanksAndControls(f.Edit20);
  c.MasterPassword = TrimBlanksAndControls(f.Edit19);
  c.Blue = TrimBlanksAndControls(f.Edit24);
  c.Green = TrimBlanksAndControls(f.Edit23);
  c.Red = TrimBlanksAndControls(f.Edit22);
  c.PaperFormat = TrimBlanksAndControls(f.Edit7);
  c.Keywords = f.Edit6;
  c.Subject = f.Edit21;
  c.Author = f.Edit5;
  c.Title = f.Edit4;
  c.TargetFile = f.Edit3;
  c.SourceFile = f.Edit1;
  return {std::move(c), std::string()};
}

// Calls `Vorlenta` (or a stand-in with its signature) with the built arguments.
inline int CallVorlenta(VorlentaFunction vorlenta, const VorlentaCall& c) {
  return vorlenta(c.SourceFile.c_str(), c.TargetFile.c_str(), c.TiffPage, c.Title.c_str(),
                  c.Author.c_str(), c.Subject.c_str(), c.Keywords.c_str(), c.Border,
                  c.PaperFormat.c_str(), c.Width, c.Height, c.Red.c_str(), c.Green.c_str(),
                  c.Blue.c_str(), c.Position, c.Transparency, c.Compress, c.Printing, c.Copying,
                  c.Changing, c.Comments, c.Encryption, c.MasterPassword.c_str(),
                  c.UserPassword.c_str());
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
