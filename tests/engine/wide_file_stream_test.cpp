/*
 * Drives file streams opened from UTF-16 names, and one built on a borrowed handle, against real
 * files. Mode values combine read, write or both with sharing, and invalid combinations give no
 * handle. A stream whose open failed can still be called: reads and writes do nothing, seek
 * returns -1, and only SetSize throws EOSError.
 */
#include "engine/wide_file_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "engine/errors.h"
#include "platform/utf.h"
#include "support/test_support.h"

namespace kestrane {
namespace {

std::u16string Wide(const std::string& utf8) {
  std::u16string out;
  EXPECT_TRUE(platform::Utf8ToUtf16(utf8, out));
  return out;
}

// Reads the whole file as raw bytes, zero bytes included.
std::string Content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WideFileStream, CreateWriteSeekReadAndSize) {
  test::TempDir dir;
  const std::string path = dir.File("\xe2\x82\xac.pdf");
  std::ofstream(path) << "old content that is long";
  {
    auto s = OpenWideFileStream(Wide(path), kWideFileCreateMode);
    ASSERT_TRUE(s->IsOpen());
    EXPECT_EQ(s->Size(), 0);  // truncated
    EXPECT_TRUE(s->WriteString("0123456789"));
    EXPECT_EQ(s->Position(), 10);
    // Seek returns the new absolute position, 10 - 4 = 6, so the 8-byte read gets only the 4 bytes
    // that remain.
    EXPECT_EQ(s->Seek(-4, SeekOrigin::End), 6);
    char buf[8] = {};
    EXPECT_EQ(s->Read(buf, 8), 4);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(s->Seek(2, SeekOrigin::Begin), 2);
    EXPECT_EQ(s->Seek(3, SeekOrigin::Current), 5);
    s->SetSize(7);
    EXPECT_EQ(s->Position(), 7);  // moved to the new end
    EXPECT_EQ(s->Size(), 7);
    s->SetSize(9);  // growing fills with zeros
  }  // closed here
  // Shrinking to 7 dropped "789", and growing to 9 added two zero bytes.
  EXPECT_EQ(Content(path), std::string("0123456\0\0", 9));
}

TEST(WideFileStream, BorrowedHandleStaysOpen) {
  test::TempDir dir;
  const std::string path = dir.File("borrowed.bin");
  const platform::FileHandle handle = platform::CreateOrTruncateFile(path);
  ASSERT_NE(handle, platform::kInvalidHandle);
  {
    // The false argument leaves the handle with its creator, so leaving this scope must not close
    // it.
    TFileStream s(handle, false);
    EXPECT_TRUE(s.WriteString("abc"));
  }
  // The stream did not close the handle: it still writes, and closes once.
  EXPECT_EQ(platform::WriteHandle(handle, "d", 1), 1);
  platform::CloseFile(handle);
  EXPECT_EQ(Content(path), "abcd");
}

TEST(WideFileStream, OpenModes) {
  test::TempDir dir;
  const std::string path = dir.File("data.bin");
  std::ofstream(path) << "abc";
  char c = 0;
  {
    auto r = OpenWideFileStream(Wide(path), 0x20);  // read, others may read
    ASSERT_TRUE(r->IsOpen());
    EXPECT_EQ(r->Write("x", 1), 0);
    EXPECT_EQ(r->Read(&c, 1), 1);
    EXPECT_EQ(c, 'a');
  }
  {
    auto w = OpenWideFileStream(Wide(path), 0x11);  // write
    ASSERT_TRUE(w->IsOpen());
    EXPECT_EQ(w->Read(&c, 1), 0);
    // Opening for writing did not truncate: this write at position 0 replaces 'a' with 'X', and
    // the later append gives "Xbcd".
    EXPECT_EQ(w->Write("X", 1), 1);
  }
  {
    auto rw = OpenWideFileStream(Wide(path), 0x42);  // read and write, others may both
    ASSERT_TRUE(rw->IsOpen());
    EXPECT_EQ(rw->Seek(0, SeekOrigin::End), 3);
    EXPECT_EQ(rw->Write("d", 1), 1);
  }
  EXPECT_EQ(Content(path), "Xbcd");
  // WideFileOpen rejects each of these mode values, and a failure prints the value.
  for (uint32_t bad : {3u, 0x50u, 0x53u, 0xF0u, 0x33u}) {
    EXPECT_EQ(WideFileOpen(Wide(path), bad), platform::kInvalidHandle) << bad;
  }
}

TEST(WideFileStream, FailedOpenDoesNotRaise) {
  test::TempDir dir;
  const std::string missing = dir.File("missing.pdf");
  for (const auto& [name, mode] : std::initializer_list<std::pair<std::u16string, uint32_t>>{
           {Wide(missing), 0x20},
           {Wide(dir.Path()), 0x20},                          // a folder
           {Wide(dir.Path()), kWideFileCreateMode},
           {Wide(dir.File("no/such/x.pdf")), kWideFileCreateMode},
           {Wide(missing) + char16_t(0xDC00), kWideFileCreateMode},  // lone surrogate
           {Wide(dir.File("a")) + std::u16string(1, u'\0'), kWideFileCreateMode},
           {Wide(dir.File("b")), 3},
       }) {
    // The test calls through the result directly, so even a failed open yields a stream object.
    auto s = OpenWideFileStream(name, mode);
    EXPECT_FALSE(s->IsOpen());
    char c;
    EXPECT_EQ(s->Read(&c, 1), 0);
    EXPECT_EQ(s->Write("x", 1), 0);
    EXPECT_EQ(s->Seek(0, SeekOrigin::Begin), -1);
    EXPECT_FALSE(s->WriteString("abc"));
    EXPECT_THROW(s->SetSize(0), EOSError);
  }
  // Nothing was created by the failed calls.
  struct stat st;
  EXPECT_NE(::stat(missing.c_str(), &st), 0);
  EXPECT_NE(::stat(dir.File("a").c_str(), &st), 0);
}

TEST(WideFileStream, SetSizeFailureRaises) {
  test::TempDir dir;
  const std::string path = dir.File("r.bin");
  std::ofstream(path) << "abc";
  // Mode 0 opens the existing file for reading only. Both a size change and a negative size fail
  // as EOSError, and the file keeps its bytes.
  auto r = OpenWideFileStream(Wide(path), 0);
  ASSERT_TRUE(r->IsOpen());
  EXPECT_THROW(r->SetSize(1), EOSError);  // opened for reading only
  EXPECT_THROW(r->SetSize(-1), EOSError);
  EXPECT_EQ(Content(path), "abc");
}

}  // namespace
}  // namespace kestrane
