#include "testapp/vorlenta_arguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrane::testapp {
namespace {

// What the stand-in for `Vorlenta` last received, argument by argument.
VorlentaCall g_received;
int g_calls = 0;

int FakeVorlenta(const char* SourceFile, const char* TargetFile, int TiffPage, const char* Title,
                 const char* Author, const char* Subject, const char* Keywords, int Border,
                 const char* PaperFormat, int Width, int Height, const char* Red, const char* Green,
                 const char* Blue, int Position, int Transparency, int Compress, int Printing,
                 int Copying, int Changing, int Comments, int Encryption, const char* MasterPassword,
                 const char* UserPassword) {
  ++g_calls;
  g_received = VorlentaCall{SourceFile, TargetFile, TiffPage,     Title,     Author,   Subject,
                            Keywords,   Border,     PaperFormat,  Width,     Height,   Red,
                            Green,      Blue,       Position,     Transparency, Compress, Printing,
                            Copying,    Changing,   Comments,     Encryption, MasterPassword, UserPassword};
  return 4242;
}

// The fields as the window starts, with a source chosen, on a machine writing decimals with ",".
FormTexts StartingFields() {
  FormTexts f;
  f.Edit1 = "C:\\img\\scan.tif";
  f.Edit3 = TargetForSource(f.Edit1);
  f.Edit15 = f.Edit16 = f.Edit17 = f.Edit26 = "0";
  f.Edit22 = f.Edit23 = f.Edit24 = ColourStartText(',');
  return f;
}

int Call(const FormTexts& fields) {
  g_calls = 0;
  g_received = VorlentaCall{};
  const VorlentaCallOrError built = BuildVorlentaCall(fields);
  if (!built.call) return -1;
  return CallVorlenta(&FakeVorlenta, *built.call);
}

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

TEST(ParseWholeNumber, RefusesEverythingElse) {
  for (const char* text : {"", " ", "1.5", "1,5", "5 ", "\t5", "$", "-", "+", "--1", "0x10", "x10",
                           "1e3", "abc", "$g", "2147483648", "-2147483649", "$100000000",
                           "99999999999999999999", "$ 1", "- 1"}) {
    EXPECT_FALSE(ParseWholeNumber(text).has_value()) << "'" << text << "'";
  }
}

TEST(TrimBlanksAndControls, RemovesBytesUpToBlankAtBothEnds) {
  EXPECT_EQ(TrimBlanksAndControls(" \t A4 LANDSCAPE\r\n"), "A4 LANDSCAPE");
  EXPECT_EQ(TrimBlanksAndControls(std::string("\0x\x1f", 3)), "x");
  EXPECT_EQ(TrimBlanksAndControls("   "), "");
  EXPECT_EQ(TrimBlanksAndControls("\xc3\xa9"), "\xc3\xa9");  // bytes above 127 stay
}

TEST(BuildVorlentaCall, StartingFieldsPassZerosAndTheColourTexts) {
  ASSERT_EQ(Call(StartingFields()), 4242);
  EXPECT_EQ(g_calls, 1);
  const VorlentaCall& r = g_received;
  EXPECT_EQ(r.SourceFile, "C:\\img\\scan.tif");
  EXPECT_EQ(r.TargetFile, "C:\\img\\scan.tif.pdf");
  for (int value : {r.TiffPage, r.Position, r.Transparency, r.Width, r.Height, r.Border, r.Compress,
                    r.Encryption, r.Printing, r.Copying, r.Changing, r.Comments}) {
    EXPECT_EQ(value, 0);
  }
  EXPECT_EQ(r.Red, "1,0");
  EXPECT_EQ(r.Green, "1,0");
  EXPECT_EQ(r.Blue, "1,0");
  for (const std::string* text : {&r.Title, &r.Author, &r.Subject, &r.Keywords, &r.PaperFormat,
                                  &r.MasterPassword, &r.UserPassword}) {
    EXPECT_EQ(*text, "");
  }
}

TEST(BuildVorlentaCall, EveryFieldReachesItsOwnArgument) {
  FormTexts f;
  f.Edit1 = " src.jpg ";
  f.Edit3 = " out.pdf ";
  f.Edit4 = " title ";
  f.Edit5 = " author ";
  f.Edit21 = " subject ";
  f.Edit6 = " keywords ";
  f.Edit7 = " A4\t";
  f.Edit19 = "\tmaster ";
  f.Edit20 = " user\n";
  f.Edit22 = " 0,1 ";
  f.Edit23 = " 0,2 ";
  f.Edit24 = " 0,3 ";
  f.Edit8 = "3";
  f.Edit11 = "8";
  f.Edit13 = "10";
  f.Edit14 = "11";
  f.Edit10 = "15";
  f.Edit12 = "16";
  f.Edit9 = "17";
  f.Edit15 = "18";
  f.Edit16 = "19";
  f.Edit17 = "20";
  f.Edit26 = "21";
  f.Edit18 = "22";
  ASSERT_EQ(Call(f), 4242);
  const VorlentaCall& r = g_received;
  EXPECT_EQ(r.SourceFile, " src.jpg ");  // the file names and information texts are untrimmed
  EXPECT_EQ(r.TargetFile, " out.pdf ");
  EXPECT_EQ(r.Title, " title ");
  EXPECT_EQ(r.Author, " author ");
  EXPECT_EQ(r.Subject, " subject ");
  EXPECT_EQ(r.Keywords, " keywords ");
  EXPECT_EQ(r.PaperFormat, "A4");  // the paper name, passwords and colours are trimmed
  EXPECT_EQ(r.MasterPassword, "master");
  EXPECT_EQ(r.UserPassword, "user");
  EXPECT_EQ(r.Red, "0,1");
  EXPECT_EQ(r.Green, "0,2");
  EXPECT_EQ(r.Blue, "0,3");
  EXPECT_EQ(r.TiffPage, 3);
  EXPECT_EQ(r.Border, 8);
  EXPECT_EQ(r.Width, 10);
  EXPECT_EQ(r.Height, 11);
  EXPECT_EQ(r.Position, 15);
  EXPECT_EQ(r.Transparency, 16);
  EXPECT_EQ(r.Compress, 17);
  EXPECT_EQ(r.Printing, 18);
  EXPECT_EQ(r.Copying, 19);
  EXPECT_EQ(r.Changing, 20);
  EXPECT_EQ(r.Comments, 21);
  EXPECT_EQ(r.Encryption, 22);
}

TEST(BuildVorlentaCall, DollarHexadecimalBorderPassesItsValue) {
  FormTexts f = StartingFields();
  f.Edit11 = "$10";
  ASSERT_EQ(Call(f), 4242);
  EXPECT_EQ(g_received.Border, 16);
}

TEST(BuildVorlentaCall, TextThatIsNoWholeNumberStopsBeforeTheCall) {
  FormTexts f = StartingFields();
  f.Edit11 = "1.5";
  g_calls = 0;
  const VorlentaCallOrError built = BuildVorlentaCall(f);
  EXPECT_FALSE(built.call.has_value());
  EXPECT_EQ(built.error, "'1.5' is not a valid integer value");
  EXPECT_EQ(Call(f), -1);
  EXPECT_EQ(g_calls, 0);

  // The fields are read TIFF page first, encryption last: the first bad one is named.
  f.Edit11 = "";
  f.Edit18 = "two";
  f.Edit8 = "one";
  EXPECT_EQ(BuildVorlentaCall(f).error, "'one' is not a valid integer value");
  f.Edit8 = " ";  // only blanks is not empty
  EXPECT_EQ(BuildVorlentaCall(f).error, "' ' is not a valid integer value");
}

TEST(SourceChoice, TargetIsTheSourceFollowedByPdf) {
  EXPECT_EQ(TargetForSource("C:\\img\\scan.tif"), "C:\\img\\scan.tif.pdf");
  EXPECT_EQ(TargetForSource("/tmp/a.jpg"), "/tmp/a.jpg.pdf");
}

TEST(SourceChoice, DefaultExtensionOnlyForANewNameWithoutExtension) {
  EXPECT_EQ(WithDefaultExtension("/tmp/photo", "jpg", false), "/tmp/photo.jpg");
  EXPECT_EQ(WithDefaultExtension("/tmp/photo", "jpg", true), "/tmp/photo");
  EXPECT_EQ(WithDefaultExtension("/tmp/photo.png", "jpg", false), "/tmp/photo.png");
  EXPECT_EQ(WithDefaultExtension("/tmp.d/photo", "jpg", false), "/tmp.d/photo.jpg");
  EXPECT_EQ(WithDefaultExtension("C:\\x.d\\scan", "jpg", false), "C:\\x.d\\scan.jpg");
  EXPECT_EQ(WithDefaultExtension("/tmp/", "jpg", false), "/tmp/");
}

TEST(ColourFields, StartAsOneInTheMachinesNotation) {
  EXPECT_EQ(ColourStartText(','), "1,0");
  EXPECT_EQ(ColourStartText('.'), "1.0");
  EXPECT_EQ(BackgroundColourCaption(','), "backgroundcolor (1,0-1,0-1,0 means white)");
  EXPECT_EQ(BackgroundColourCaption('.'), "backgroundcolor (1.0-1.0-1.0 means white)");
}

}  // namespace
}  // namespace kestrane::testapp
