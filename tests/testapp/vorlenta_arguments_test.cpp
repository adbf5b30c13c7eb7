/*
 * Tests the path from the window's text fields to a call of Vorlenta. BuildVorlentaCall turns a
 * FormTexts into a VorlentaCall, or an error message for the first field that is no whole number.
 * CallVorlenta then hands each field of the call to the function it is given. Here that function
 * is FakeVorlenta, which records its arguments in g_received and counts calls in g_calls. Every
 * test reaches it through Call, which resets both globals first, so nothing one test records
 * carries into the next.
 */
#include "testapp/vorlenta_arguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrane::testapp {
namespace {

// What the stand-in for `Vorlenta` last received, argument by argument.
VorlentaCall g_received;
// Counts how often FakeVorlenta ran, so a test can check the call happened exactly once or never.
int g_calls = 0;

// Takes Vorlenta's parameters in the same order, so its address can be handed to CallVorlenta.
// Call passes its answer of 4242 on, which shows the answer travelled back through CallVorlenta.
int FakeVorlenta(const char* SourceFile, const char* TargetFile, int TiffPage, const char* Title,
                 const char* Author, const char* Subject, const char* Keywords, int Border,
                 const char* PaperFormat, int Width, int Height, const char* Red, const char* Green,
                 const char* Blue, int Position, int Transparency, int Compress, int Printing,
                 int Copying, int Changing, int Comments, int Encryption, const char* MasterPassword,
                 const char* UserPassword) {
  ++g_calls;
  // Filled in parameter order. EveryFieldReachesItsOwnArgument gives each field a distinct value,
  // so two swapped arguments here or in CallVorlenta would show up as a mismatch.
  g_received = VorlentaCall{SourceFile, TargetFile, TiffPage,     Title,     Author,   Subject,
                            Keywords,   Border,     PaperFormat,  Width,     Height,   Red,
                            Green,      Blue,       Position,     Transparency, Compress, Printing,
                            Copying,    Changing,   Comments,     Encryption, MasterPassword, UserPassword};
  return 4242;
}

// The fields as the window starts, with a source chosen, on a machine writing decimals with ",".
FormTexts StartingFields() {
  FormTexts f;
  f.source = "C:\\img\\scan.tif";
  // The target is derived from the source: "C:\img\scan.tif" becomes "C:\img\scan.tif.pdf".
  f.target = TargetForSource(f.source);
  // The other numeric fields stay empty, and StartingFieldsPassZerosAndTheColourTexts shows an
  // empty text arrives as 0.
  f.printing = f.copying = f.changing = f.comments = "0";
  f.red = f.green = f.blue = ColourStartText(',');
  return f;
}

// Returns -1 when the build fails, a value the fake never answers, so a test can tell the call was
// stopped before Vorlenta.
int Call(const FormTexts& fields) {
  g_calls = 0;
  g_received = VorlentaCall{};
  const VorlentaCallOrError built = BuildVorlentaCall(fields);
  if (!built.call) return -1;
  return CallVorlenta(&FakeVorlenta, *built.call);
}

// Hexadecimal after "$" is read as a 32-bit pattern, so "$FFFFFFFF" gives -1. Decimal text must
// fit the signed range, so "2147483647" is the largest it accepts.
TEST(ParseWholeNumber, AcceptsDecimalAndDollarHexadecimal) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"0", 0},           {"10", 10},           {"+7", 7},          {"-3", -3},
      {"   5", 5},        {"007", 7},           {"$10", 16},        {"$ff", 255},
      {"$Ff", 255},       {"-$10", -16},        {"$FFFFFFFF", -1},  {"$7FFFFFFF", 2147483647},
      {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
  };
  for (const auto& c : cases) {
    const std::optional<std::int32_t> value = ParseWholeNumber(c.text);
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(*value, c.value) << c.text;
  }
}

// Leading spaces are accepted, but a tab or a trailing space is refused. A blank after "$" or "-"
// is refused too, and "$100000000" needs 33 bits.
TEST(ParseWholeNumber, RefusesEverythingElse) {
  for (const char* text : {"", " ", "1.5", "1,5", "5 ", "\t5", "$", "-", "+", "--1", "0x10", "x10",
                           "1e3", "abc", "$g", "2147483648", "-2147483649", "$100000000",
                           "99999999999999999999", "$ 1", "- 1"}) {
    EXPECT_FALSE(ParseWholeNumber(text).has_value()) << "'" << text << "'";
  }
}

TEST(TrimBlanksAndControls, RemovesBytesUpToBlankAtBothEnds) {
  EXPECT_EQ(TrimBlanksAndControls(" \t A4 LANDSCAPE\r\n"), "A4 LANDSCAPE");
  // The string is built with length 3 so the leading NUL byte counts. It is trimmed along with
  // 0x1F.
  EXPECT_EQ(TrimBlanksAndControls(std::string("\0x\x1f", 3)), "x");
  EXPECT_EQ(TrimBlanksAndControls("   "), "");
  EXPECT_EQ(TrimBlanksAndControls("\xc3\xa9"), "\xc3\xa9");  // bytes above 127 stay
}

TEST(BuildVorlentaCall, StartingFieldsPassZerosAndTheColourTexts) {
  ASSERT_EQ(Call(StartingFields()), 4242);
  EXPECT_EQ(g_calls, 1);
  const VorlentaCall& r = g_received;
  EXPECT_EQ(r.source_file, "C:\\img\\scan.tif");
  EXPECT_EQ(r.target_file, "C:\\img\\scan.tif.pdf");
  for (int value : {r.tiff_page, r.position, r.transparency, r.width, r.height, r.border, r.compress,
                    r.encryption, r.printing, r.copying, r.changing, r.comments}) {
    EXPECT_EQ(value, 0);
  }
  EXPECT_EQ(r.red, "1,0");
  EXPECT_EQ(r.green, "1,0");
  EXPECT_EQ(r.blue, "1,0");
  for (const std::string* text : {&r.title, &r.author, &r.subject, &r.keywords, &r.paper_format,
                                  &r.master_password, &r.user_password}) {
    EXPECT_EQ(*text, "");
  }
}

TEST(BuildVorlentaCall, EveryFieldReachesItsOwnArgument) {
  FormTexts f;
  f.source = " src.jpg ";
  f.target = " out.pdf ";
  f.title = " title ";
  f.author = " author ";
  f.subject = " subject ";
  f.keywords = " keywords ";
  f.paper_format = " A4\t";
  f.master_password = "\tmaster ";
  f.user_password = " user\n";
  f.red = " 0,1 ";
  f.green = " 0,2 ";
  f.blue = " 0,3 ";
  f.tiff_page = "3";
  f.border = "8";
  f.width = "10";
  f.height = "11";
  f.position = "15";
  f.transparency = "16";
  f.compress = "17";
  f.printing = "18";
  f.copying = "19";
  f.changing = "20";
  f.comments = "21";
  f.encryption = "22";
  ASSERT_EQ(Call(f), 4242);
  const VorlentaCall& r = g_received;
  EXPECT_EQ(r.source_file, " src.jpg ");  // the file names and information texts are untrimmed
  EXPECT_EQ(r.target_file, " out.pdf ");
  EXPECT_EQ(r.title, " title ");
  EXPECT_EQ(r.author, " author ");
  EXPECT_EQ(r.subject, " subject ");
  EXPECT_EQ(r.keywords, " keywords ");
  EXPECT_EQ(r.paper_format, "A4");  // the paper name, passwords and colours are trimmed
  EXPECT_EQ(r.master_password, "master");
  EXPECT_EQ(r.user_password, "user");
  EXPECT_EQ(r.red, "0,1");
  EXPECT_EQ(r.green, "0,2");
  EXPECT_EQ(r.blue, "0,3");
  EXPECT_EQ(r.tiff_page, 3);
  EXPECT_EQ(r.border, 8);
  EXPECT_EQ(r.width, 10);
  EXPECT_EQ(r.height, 11);
  EXPECT_EQ(r.position, 15);
  EXPECT_EQ(r.transparency, 16);
  EXPECT_EQ(r.compress, 17);
  EXPECT_EQ(r.printing, 18);
  EXPECT_EQ(r.copying, 19);
  EXPECT_EQ(r.changing, 20);
  EXPECT_EQ(r.comments, 21);
  EXPECT_EQ(r.encryption, 22);
}

TEST(BuildVorlentaCall, DollarHexadecimalBorderPassesItsValue) {
  FormTexts f = StartingFields();
  f.border = "$10";
  ASSERT_EQ(Call(f), 4242);
  EXPECT_EQ(g_received.border, 16);
}

TEST(BuildVorlentaCall, TextThatIsNoWholeNumberStopsBeforeTheCall) {
  FormTexts f = StartingFields();
  f.border = "1.5";
  g_calls = 0;
  const VorlentaCallOrError built = BuildVorlentaCall(f);
  EXPECT_FALSE(built.call.has_value());
  EXPECT_EQ(built.error, "'1.5' is not a valid integer value");
  // Call gives -1 and g_calls stays 0: a refused field means the fake never runs.
  EXPECT_EQ(Call(f), -1);
  EXPECT_EQ(g_calls, 0);

  // The fields are read TIFF page first, encryption last: the first bad one is named.
  f.border = "";
  f.encryption = "two";
  f.tiff_page = "one";
  EXPECT_EQ(BuildVorlentaCall(f).error, "'one' is not a valid integer value");
  // One blank is not treated as empty. It is refused and quoted in the message as it stands.
  f.tiff_page = " ";  // only blanks is not empty
  EXPECT_EQ(BuildVorlentaCall(f).error, "' ' is not a valid integer value");
}

TEST(SourceChoice, TargetIsTheSourceFollowedByPdf) {
  EXPECT_EQ(TargetForSource("C:\\img\\scan.tif"), "C:\\img\\scan.tif.pdf");
  EXPECT_EQ(TargetForSource("/tmp/a.jpg"), "/tmp/a.jpg.pdf");
}

// The extension is added only when the flag is false and the last path part has no dot. A dot in a
// directory name does not count, and a path ending in a separator is left unchanged.
TEST(SourceChoice, DefaultExtensionOnlyForANewNameWithoutExtension) {
  EXPECT_EQ(WithDefaultExtension("/tmp/photo", "jpg", false), "/tmp/photo.jpg");
  EXPECT_EQ(WithDefaultExtension("/tmp/photo", "jpg", true), "/tmp/photo");
  EXPECT_EQ(WithDefaultExtension("/tmp/photo.png", "jpg", false), "/tmp/photo.png");
  EXPECT_EQ(WithDefaultExtension("/tmp.d/photo", "jpg", false), "/tmp.d/photo.jpg");
  EXPECT_EQ(WithDefaultExtension("C:\\x.d\\scan", "jpg", false), "C:\\x.d\\scan.jpg");
  EXPECT_EQ(WithDefaultExtension("/tmp/", "jpg", false), "/tmp/");
}

// The colour texts and the caption follow the decimal separator passed in, so "1,0" and "1.0" both
// stand for one.
TEST(ColourFields, StartAsOneInTheMachinesNotation) {
  EXPECT_EQ(ColourStartText(','), "1,0");
  EXPECT_EQ(ColourStartText('.'), "1.0");
  EXPECT_EQ(BackgroundColourCaption(','), "backgroundcolor (1,0-1,0-1,0 means white)");
  EXPECT_EQ(BackgroundColourCaption('.'), "backgroundcolor (1.0-1.0-1.0 means white)");
}

}  // namespace
}  // namespace kestrane::testapp
