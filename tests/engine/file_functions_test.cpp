// File functions and streams by UTF-8 name: a valid name reaches the file system as its bytes;
// an empty name, a zero byte and bytes that are not UTF-8 name no file, even where the same
// bytes name one on disk.
#include "engine/file_functions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/file_stream.h"
#include "support/test_support.h"

namespace kestrane {
namespace {

constexpr uint32_t kRead = 0;

TEST(FileFunctions, NamesThatAreNotUtf8NameNoFile) {
  test::TempDir dir;
  for (const char* bad : {"caf\xE9.txt", "cut\xF0\x9D\x84.txt", "surrogate\xED\xA0\x80.txt", "overlong\xC0\xAF.txt"}) {
    const std::string name = dir.File(bad);
    SCOPED_TRACE(::testing::PrintToString(name));
    ASSERT_TRUE(test::WriteFile(name, "x"));  // the bytes do name a file on disk
    EXPECT_FALSE(IsUsableFileName(name));
    EXPECT_FALSE(FileExists(name));
    EXPECT_EQ(FileAge(name), -1);
    EXPECT_EQ(FileOpen(name, kRead), platform::kInvalidHandle);
    EXPECT_FALSE(OpenFileStream(name, kRead)->IsOpen());
    EXPECT_FALSE(DeleteNamedFile(name));
    EXPECT_TRUE(test::FileExists(name));
  }
  const std::string with_zero = dir.File("a") + std::string(1, '\0') + "b";
  EXPECT_EQ(FileCreate(with_zero), platform::kInvalidHandle);
  EXPECT_EQ(FileCreate(dir.File("new\xFF.txt")), platform::kInvalidHandle);
  EXPECT_FALSE(test::FileExists(dir.File("new\xFF.txt")));
  EXPECT_FALSE(FileExists(""));
}

TEST(FileFunctions, ValidNamesAreTheirBytesOnDisk) {
  test::TempDir dir;
  const std::string base = "Gr\xC3\xB6\xC3\x9F" "e \xE5\x9B\xBE \xF0\x9F\x98\x80.bin";  // 2-, 3- and 4-byte characters
  const std::string name = dir.File(base);
  {
    auto stream = OpenFileStream(name, kFileCreateMode);
    ASSERT_TRUE(stream->IsOpen());
    EXPECT_TRUE(stream->WriteString("content"));
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    names.push_back(entry.path().filename().native());
  EXPECT_EQ(names, std::vector<std::string>{base});
  EXPECT_TRUE(FileExists(name));
  EXPECT_NE(FileAge(name), -1);
  EXPECT_EQ(OpenFileStream(name, kRead)->Size(), 7);
  EXPECT_TRUE(DeleteNamedFile(name));
  EXPECT_FALSE(test::FileExists(name));
}

}  // namespace
}  // namespace kestrane
