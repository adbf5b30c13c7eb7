#include "platform/atomic_file_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/temp_folder.h"

namespace kestrane::platform {
namespace {

size_t EntryCount(const std::string& folder) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

std::string Content(const std::string& path) {
  std::string s;
  EXPECT_TRUE(ReadWholeFile(path, s));
  return s;
}

TEST(AtomicFileWriter, CommitReplacesTargetAndKeepsItsPermissions) {
  testing::TempFolder dir;
  const std::string target = dir.File("out.pdf");
  std::ofstream(target) << "old";
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);

  AtomicFileWriter writer;
  ASSERT_TRUE(writer.Open(target));
  EXPECT_EQ(writer.TemporaryPath().rfind(dir.File(".out.pdf."), 0), 0u);
  EXPECT_EQ(Content(target), "old");  // untouched until the commit
  ASSERT_EQ(WriteHandle(writer.Handle(), "new content", 11), 11);
  ASSERT_TRUE(writer.Commit());

  EXPECT_EQ(Content(target), "new content");
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(EntryCount(dir.Path()), 1u);
}

TEST(AtomicFileWriter, NewTargetIsReadableByOthers) {
  testing::TempFolder dir;
  const std::string target = dir.File("fresh.pdf");
  AtomicFileWriter writer;
  ASSERT_TRUE(writer.Open(target));
  ASSERT_TRUE(writer.Commit());
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  const mode_t mask = ::umask(022);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST(AtomicFileWriter, AbortAndDestructorLeaveOldTargetAndNoTemporaryFile) {
  testing::TempFolder dir;
  const std::string target = dir.File("keep.pdf");
  std::ofstream(target) << "old";
  {
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(target));
    WriteHandle(writer.Handle(), "partial", 7);
    EXPECT_EQ(EntryCount(dir.Path()), 2u);
    writer.Abort();
    EXPECT_EQ(writer.Handle(), kInvalidHandle);
    EXPECT_FALSE(writer.Commit());
  }
  {
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(target));
    WriteHandle(writer.Handle(), "partial", 7);
  }  // destroyed without a commit
  EXPECT_EQ(Content(target), "old");
  EXPECT_EQ(EntryCount(dir.Path()), 1u);
}

TEST(AtomicFileWriter, MissingFolderFailsAtOpen) {
  testing::TempFolder dir;
  AtomicFileWriter writer;
  EXPECT_FALSE(writer.Open(dir.File("no/such/folder/out.pdf")));
  EXPECT_EQ(writer.Handle(), kInvalidHandle);
  EXPECT_FALSE(writer.Commit());
  EXPECT_FALSE(writer.Open(""));
  EXPECT_FALSE(writer.Open(dir.Path() + "/"));
  EXPECT_EQ(EntryCount(dir.Path()), 0u);
}

TEST(AtomicFileWriter, FailedRenameRemovesTemporaryFile) {
  testing::TempFolder dir;
  const std::string target = dir.File("folder");
  std::filesystem::create_directory(target);
  std::ofstream(target + "/inside") << "x";
  AtomicFileWriter writer;
  ASSERT_TRUE(writer.Open(target));
  EXPECT_FALSE(writer.Commit());
  EXPECT_EQ(EntryCount(dir.Path()), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(target));
}

}  // namespace
}  // namespace kestrane::platform
