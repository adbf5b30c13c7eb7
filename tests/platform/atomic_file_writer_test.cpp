#include "platform/atomic_file_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/test_support.h"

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

// Every case runs with the unnamed temporary file (true) and with the named fallback (false).
class AtomicFileWriterBoth : public ::testing::TestWithParam<bool> {
 protected:
  // Entries of the folder while a writer is open: the target(s) and, for the fallback, the
  // named temporary file.
  size_t WhileOpen(size_t targets) const { return targets + (GetParam() ? 0 : 1); }
};

INSTANTIATE_TEST_SUITE_P(TemporaryFile, AtomicFileWriterBoth, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

TEST_P(AtomicFileWriterBoth, CommitReplacesTargetAndKeepsItsPermissions) {
  test::TempDir dir;
  const std::string target = dir.File("out.pdf");
  std::ofstream(target) << "old";
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);

  AtomicFileWriter writer(GetParam());
  ASSERT_TRUE(writer.Open(target));
  if (GetParam())
    EXPECT_EQ(writer.TemporaryPath(), "") << "the file system of the test folder takes unnamed files";
  else
    EXPECT_EQ(writer.TemporaryPath().rfind(dir.File(".out.pdf."), 0), 0u);
  EXPECT_EQ(EntryCount(dir.Path()), WhileOpen(1));
  EXPECT_EQ(Content(target), "old");  // untouched until the commit
  ASSERT_EQ(WriteHandle(writer.Handle(), "new content", 11), 11);
  ASSERT_TRUE(writer.Commit());

  EXPECT_EQ(Content(target), "new content");
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(EntryCount(dir.Path()), 1u);
}

TEST_P(AtomicFileWriterBoth, NewTargetIsReadableByOthers) {
  test::TempDir dir;
  const std::string target = dir.File("fresh.pdf");
  AtomicFileWriter writer(GetParam());
  ASSERT_TRUE(writer.Open(target));
  ASSERT_TRUE(writer.Commit());
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  const mode_t mask = ::umask(022);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST_P(AtomicFileWriterBoth, AbortAndDestructorLeaveOldTargetAndNoTemporaryFile) {
  test::TempDir dir;
  const std::string target = dir.File("keep.pdf");
  std::ofstream(target) << "old";
  {
    AtomicFileWriter writer(GetParam());
    ASSERT_TRUE(writer.Open(target));
    WriteHandle(writer.Handle(), "partial", 7);
    EXPECT_EQ(EntryCount(dir.Path()), WhileOpen(1));
    writer.Abort();
    EXPECT_EQ(writer.Handle(), kInvalidHandle);
    EXPECT_FALSE(writer.Commit());
  }
  {
    AtomicFileWriter writer(GetParam());
    ASSERT_TRUE(writer.Open(target));
    WriteHandle(writer.Handle(), "partial", 7);
  }  // destroyed without a commit
  EXPECT_EQ(Content(target), "old");
  EXPECT_EQ(EntryCount(dir.Path()), 1u);
}

TEST_P(AtomicFileWriterBoth, MissingFolderFailsAtOpen) {
  test::TempDir dir;
  AtomicFileWriter writer(GetParam());
  EXPECT_FALSE(writer.Open(dir.File("no/such/folder/out.pdf")));
  EXPECT_EQ(writer.Handle(), kInvalidHandle);
  EXPECT_FALSE(writer.Commit());
  EXPECT_FALSE(writer.Open(""));
  EXPECT_FALSE(writer.Open(dir.Path() + "/"));
  EXPECT_EQ(EntryCount(dir.Path()), 0u);
}

TEST_P(AtomicFileWriterBoth, FailedRenameRemovesTemporaryFile) {
  test::TempDir dir;
  const std::string target = dir.File("folder");
  std::filesystem::create_directory(target);
  std::ofstream(target + "/inside") << "x";
  AtomicFileWriter writer(GetParam());
  ASSERT_TRUE(writer.Open(target));
  EXPECT_FALSE(writer.Commit());
  EXPECT_EQ(EntryCount(dir.Path()), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(target));
}

// A target without any write bit is never replaced, whoever the caller is (root included):
// refused at the opening, and at the commit when it became read-only in between.
TEST_P(AtomicFileWriterBoth, ReadOnlyTargetIsLeftAlone) {
  test::TempDir dir;
  const std::string target = dir.File("locked.pdf");
  std::ofstream(target) << "old";
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  EXPECT_TRUE(AtomicFileWriter::IsReadOnlyTarget(target));
  AtomicFileWriter writer(GetParam());
  EXPECT_FALSE(writer.Open(target));
  EXPECT_EQ(EntryCount(dir.Path()), 1u);

  ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
  EXPECT_FALSE(AtomicFileWriter::IsReadOnlyTarget(target));
  ASSERT_TRUE(writer.Open(target));
  ASSERT_EQ(WriteHandle(writer.Handle(), "new", 3), 3);
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  EXPECT_FALSE(writer.Commit());
  EXPECT_EQ(Content(target), "old");
  EXPECT_EQ(EntryCount(dir.Path()), 1u);

  // One write bit, for anyone, is enough.
  ASSERT_EQ(::chmod(target.c_str(), 0404 | 0020), 0);
  ASSERT_TRUE(writer.Open(target));
  ASSERT_TRUE(writer.Commit());
  EXPECT_EQ(Content(target), "");
}

}  // namespace
}  // namespace kestrane::platform
