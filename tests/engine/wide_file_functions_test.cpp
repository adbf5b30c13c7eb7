/*
 * Checks the UTF-16 file helpers on real files in a temporary folder. The age helper returns the
 * modification time, in local time, packed as a DOS date and time, or -1. Existence, deletion and
 * name splitting are checked on the same kinds of names. The time zone is pinned to UTC while ages
 * are compared.
 */
#include "engine/wide_file_functions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "platform/utf.h"
#include "support/test_support.h"

namespace kestrane {
namespace {

// Converts a UTF-8 test path to UTF-16 and fails the test if the conversion fails.
std::u16string Wide(const std::string& utf8) {
  std::u16string out;
  EXPECT_TRUE(platform::Utf8ToUtf16(utf8, out));
  return out;
}

// Sets TZ to UTC for its lifetime, and on destruction restores the old value or removes TZ. tzset
// makes the C library pick up each change.
class UtcZone {
 public:
  UtcZone() {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
  }
  ~UtcZone() {
    if (had_) ::setenv("TZ", old_.c_str(), 1); else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

void SetModified(const std::string& path, time_t when) {
  // utimes takes an access time and a modification time, and both are set to the same value.
  struct timeval times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

TEST(WideFileFunctions, AgeIsDosDateTimeOfLocalTime) {
  UtcZone zone;
  test::TempDir dir;
  const std::string path = dir.File("d\xc3\xa9j\xc3\xa0.txt");  // a non-ASCII name
  std::ofstream(path) << "x";
  SetModified(path, 1589723131);  // 2020-05-17 13:45:31 UTC
  // The high half holds years since 1980 from bit 9, the month from bit 5 and the day. The low
  // half holds the hour from bit 11, the minute from bit 5 and the seconds halved, so 31 seconds
  // is stored as 15.
  const int32_t expected = static_cast<int32_t>(
      (((2020 - 1980) << 9 | 5 << 5 | 17) << 16) | (13 << 11 | 45 << 5 | 31 / 2));
  EXPECT_EQ(WideFileAge(Wide(path)), expected);
  EXPECT_TRUE(WideFileExistsByAge(Wide(path)));
  EXPECT_TRUE(WideFileExists(Wide(path)));
}

TEST(WideFileFunctions, ExistenceHasNoDateCondition) {
  UtcZone zone;
  test::TempDir dir;
  const std::string path = dir.File("old.txt");
  std::ofstream(path) << "x";
  SetModified(path, 0);  // 1970: before the first DOS date
  // The age is -1 and the age-based existence check follows it, while plain existence still sees
  // the file.
  EXPECT_EQ(WideFileAge(Wide(path)), -1);
  EXPECT_FALSE(WideFileExistsByAge(Wide(path)));
  EXPECT_TRUE(WideFileExists(Wide(path)));
}

TEST(WideFileFunctions, FoldersFifosMissingAndUnconvertibleNamesAreNoFiles) {
  test::TempDir dir;
  const std::string fifo = dir.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string file = dir.File("a.txt");
  std::ofstream(file) << "x";
  // None of these names is a regular file: a folder, a FIFO, a missing file, an empty name, a name
  // with a lone surrogate and a name cut by a zero character.
  for (const std::u16string& name :
       {Wide(dir.Path()), Wide(fifo), Wide(dir.File("missing")), std::u16string(),
        Wide(dir.File("a")) + char16_t(0xD800) + u".txt",  // lone surrogate
        Wide(file) + std::u16string(1, u'\0') + u"x"}) {    // zero character
    EXPECT_EQ(WideFileAge(name), -1);
    EXPECT_FALSE(WideFileExists(name));
    EXPECT_FALSE(WideDeleteFile(name));
  }
  EXPECT_TRUE(WideFileExists(Wide(file)));
  EXPECT_TRUE(WideDeleteFile(Wide(file)));
  EXPECT_FALSE(WideFileExists(Wide(file)));
}

TEST(WideFileFunctions, ExtractNameAndPath) {
  struct Case {
    std::u16string path, name, folder;
  } cases[] = {
      {u"C:file.pdf", u"file.pdf", u"C:"},
      {u"C:\\dir\\file.pdf", u"file.pdf", u"C:\\dir\\"},
      {u"/home/u/file.pdf", u"file.pdf", u"/home/u/"},
      {u"dir/sub\\x:y.pdf", u"y.pdf", u"dir/sub\\x:"},
      {u"file.pdf", u"file.pdf", u""},
      {u"/tmp/", u"", u"/tmp/"},
      {u"", u"", u""},
  };
  // The name starts after the last '/', '\\' or ':', and the folder part keeps that separator.
  // With no separator the whole text is the name.
  for (const Case& c : cases) {
    EXPECT_EQ(WideExtractFileName(c.path), c.name);
    EXPECT_EQ(WideExtractFilePath(c.path), c.folder);
  }
}

}  // namespace
}  // namespace kestrane
