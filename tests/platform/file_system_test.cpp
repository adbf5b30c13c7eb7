/*
 * Exercises the file wrappers in folders made by test::TempDir. Handles are created with
 * truncation or opened with an access mode, then written, read, sought, truncated, synced and
 * closed. Whole-file reads, type and time queries, SameFile and RemoveFile are also checked.
 * Several tests make sure that folders, FIFOs, devices and names with a zero byte are refused at
 * once and do not block.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>

#include "support/test_support.h"

namespace kestrane::platform {
namespace {

void WriteText(const std::string& path, const std::string& text) {
  // Binary mode writes the bytes exactly as given, so the pattern with zero bytes in the
  // large-file test reaches the disk unchanged.
  std::ofstream(path, std::ios::binary) << text;
}

TEST(FileSystem, WritesReadsSeeksAndSizes) {
  test::TempDir dir;
  const std::string path = dir.File("data.bin");
  FileHandle h = CreateOrTruncateFile(path);
  ASSERT_NE(h, kInvalidHandle);
  EXPECT_EQ(WriteHandle(h, "hello world", 11), 11);
  // SeekHandle returns the new position, counted from the start of the file.
  EXPECT_EQ(SeekHandle(h, 6, FileOrigin::Begin), 6);
  char buf[16] = {};
  EXPECT_EQ(ReadHandle(h, buf, 16), 5);  // short at end of file
  EXPECT_EQ(std::string(buf, 5), "world");
  // Five bytes back from the end of the 11-byte file gives 11 - 5 = 6.
  EXPECT_EQ(SeekHandle(h, -5, FileOrigin::End), 6);
  EXPECT_EQ(SeekHandle(h, 0, FileOrigin::Current), 6);
  // 64-bit offsets: a sparse file beyond 4 GiB.
  EXPECT_EQ(SeekHandle(h, int64_t{5} << 30, FileOrigin::Begin), int64_t{5} << 30);
  // Truncating to 5 drops everything after "hello", so the later End seek returns 5.
  EXPECT_TRUE(TruncateHandle(h, 5));
  EXPECT_EQ(SeekHandle(h, 0, FileOrigin::End), 5);
  EXPECT_TRUE(SyncHandle(h));
  CloseFile(h);

  std::string whole;
  ASSERT_TRUE(ReadWholeFile(path, whole));
  EXPECT_EQ(whole, "hello");

  // Creating again truncates.
  h = CreateOrTruncateFile(path);
  ASSERT_NE(h, kInvalidHandle);
  CloseFile(h);
  ASSERT_TRUE(ReadWholeFile(path, whole));
  EXPECT_EQ(whole, "");
}

TEST(FileSystem, ReadsLargeFileWhole) {
  test::TempDir dir;
  const std::string path = dir.File("big.bin");
  std::string data(300000, '\0');
  // Multiplying i by 7 gives zero bytes too, starting at i = 0, so a read that stopped at a zero
  // byte would fail the comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  WriteText(path, data);
  std::string back;
  ASSERT_TRUE(ReadWholeFile(path, back));
  EXPECT_EQ(back, data);
  EXPECT_FALSE(ReadWholeFile(dir.File("missing"), back));
}

TEST(FileSystem, AccessModesAreHonoured) {
  test::TempDir dir;
  const std::string path = dir.File("a.txt");
  WriteText(path, "abc");
  FileHandle r = OpenExistingFile(path, FileAccess::Read);
  ASSERT_NE(r, kInvalidHandle);
  // Writing through a handle opened only for reading returns -1, not a byte count.
  EXPECT_EQ(WriteHandle(r, "x", 1), -1);
  CloseFile(r);
  FileHandle w = OpenExistingFile(path, FileAccess::Write);
  ASSERT_NE(w, kInvalidHandle);
  char c;
  EXPECT_EQ(ReadHandle(w, &c, 1), -1);
  // Opening for writing starts at offset 0 without truncating, so the one byte written replaces
  // "a" and leaves "bc".
  EXPECT_EQ(WriteHandle(w, "X", 1), 1);  // no truncation on open
  CloseFile(w);
  std::string whole;
  ASSERT_TRUE(ReadWholeFile(path, whole));
  EXPECT_EQ(whole, "Xbc");
  EXPECT_EQ(OpenExistingFile(dir.File("missing"), FileAccess::Read), kInvalidHandle);
}

TEST(FileSystem, RefusesFoldersFifosDevicesAndZeroBytes) {
  test::TempDir dir;
  const std::string fifo = dir.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string sub = dir.File("sub");
  ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
  // Opening a FIFO for reading with no writer would block, and /dev/null is a character device,
  // not a regular file.
  for (const std::string& path : {fifo, sub, std::string("/dev/null")}) {
    // None of these may block or succeed.
    EXPECT_EQ(OpenExistingFile(path, FileAccess::Read), kInvalidHandle) << path;
    EXPECT_EQ(OpenExistingFile(path, FileAccess::ReadWrite), kInvalidHandle) << path;
    EXPECT_EQ(CreateOrTruncateFile(path), kInvalidHandle) << path;
    EXPECT_FALSE(IsRegularFile(path)) << path;
    EXPECT_FALSE(FileLastWriteTime(path).has_value()) << path;
    std::string out;
    EXPECT_FALSE(ReadWholeFile(path, out)) << path;
  }
  // A zero byte would cut the name short and name another file.
  const std::string real = dir.File("real");
  WriteText(real, "x");
  // The explicit length keeps the zero byte inside the string; read as a C string, the name would
  // stop at "real".
  const std::string cut = real + std::string("\0.pdf", 5);
  EXPECT_EQ(OpenExistingFile(cut, FileAccess::Read), kInvalidHandle);
  EXPECT_EQ(CreateOrTruncateFile(cut), kInvalidHandle);
  EXPECT_FALSE(IsRegularFile(cut));
  // RemoveFile must refuse as well, or it would delete "real", which the next line checks is still
  // there.
  EXPECT_FALSE(RemoveFile(cut));
  EXPECT_TRUE(IsRegularFile(real));
}

TEST(FileSystem, AnOldFileIsStillAFile) {
  test::TempDir dir;
  const std::string path = dir.File("old.txt");
  WriteText(path, "x");
  struct timeval times[2] = {{0, 0}, {0, 0}};  // 1970-01-01 00:00:00 UTC
  ASSERT_EQ(::utimes(path.c_str(), times), 0);
  EXPECT_TRUE(IsRegularFile(path));
  ASSERT_TRUE(FileLastWriteTime(path).has_value());
  // A modification time of 0 must still count as a present value, not as a missing one.
  EXPECT_EQ(*FileLastWriteTime(path), 0);
}

TEST(FileSystem, SameFileFollowsLinks) {
  test::TempDir dir;
  const std::string a = dir.File("a");
  const std::string b = dir.File("b");
  WriteText(a, "1");
  WriteText(b, "1");
  ASSERT_EQ(::link(a.c_str(), dir.File("hard").c_str()), 0);
  ASSERT_EQ(::symlink(a.c_str(), dir.File("soft").c_str()), 0);
  EXPECT_TRUE(SameFile(a, a));
  EXPECT_TRUE(SameFile(a, dir.File("hard")));
  EXPECT_TRUE(SameFile(dir.File("soft"), a));
  // The path differs in its text but names the same file, so the comparison must go by the file,
  // not the string.
  EXPECT_TRUE(SameFile(a, dir.Path() + "/./a"));
  EXPECT_FALSE(SameFile(a, b));
  EXPECT_FALSE(SameFile(a, dir.File("missing")));
}

TEST(FileSystem, RemovesFiles) {
  test::TempDir dir;
  const std::string path = dir.File("gone");
  WriteText(path, "x");
  EXPECT_TRUE(RemoveFile(path));
  EXPECT_FALSE(IsRegularFile(path));
  // The file is already gone, so a second removal reports failure.
  EXPECT_FALSE(RemoveFile(path));
}

}  // namespace
}  // namespace kestrane::platform
