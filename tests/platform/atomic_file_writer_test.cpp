#include "platform/atomic_file_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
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

// What a symbolic link as target gives: the file the chain finally names is replaced in its own
// folder (relative links from their own folder) and keeps its permission bits; every link stays
// a link. A dangling link makes the file it names where that folder exists. A loop, a chain
// longer than 40 links, a link into a missing folder and one to a read-only file are refused.
TEST_P(AtomicFileWriterBoth, SymbolicLinkTargetsAreWrittenThrough) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  fs::create_directories(dir.File("a/b"));
  const std::string file = dir.File("a/b/real.pdf");
  std::ofstream(file) << "old";
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  fs::create_symlink("b/real.pdf", dir.File("a/hop.pdf"));      // relative, from a/
  fs::create_symlink("a/hop.pdf", dir.File("link.pdf"));        // relative, from the top
  fs::create_symlink(dir.File("link.pdf"), dir.File("abs.pdf"));  // absolute

  const struct {
    const char* target;
    const char* content;
  } writes[] = {{"link.pdf", "through two links"}, {"abs.pdf", "through three links"}};
  for (const auto& w : writes) {
    SCOPED_TRACE(w.target);
    AtomicFileWriter writer(GetParam());
    ASSERT_TRUE(writer.Open(dir.File(w.target)));
    const size_t size = std::strlen(w.content);
    ASSERT_EQ(WriteHandle(writer.Handle(), w.content, size), static_cast<int64_t>(size));
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(Content(file), w.content);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
    for (const char* link : {"link.pdf", "abs.pdf", "a/hop.pdf"}) EXPECT_TRUE(fs::is_symlink(dir.File(link))) << link;
    EXPECT_EQ(EntryCount(dir.Path()), 3u);  // a, link.pdf, abs.pdf
    EXPECT_EQ(EntryCount(dir.File("a")), 2u);
    EXPECT_EQ(EntryCount(dir.File("a/b")), 1u);
  }

  // A dangling link: the file it names is made in its folder.
  fs::create_symlink("a/b/new.pdf", dir.File("dangling.pdf"));
  {
    AtomicFileWriter writer(GetParam());
    ASSERT_TRUE(writer.Open(dir.File("dangling.pdf")));
    ASSERT_TRUE(writer.Commit());
    EXPECT_TRUE(fs::is_regular_file(dir.File("a/b/new.pdf")));
    EXPECT_TRUE(fs::is_symlink(dir.File("dangling.pdf")));
  }

  // Refused at the opening, leaving every folder as it was.
  fs::create_symlink("missing/new.pdf", dir.File("into-nothing.pdf"));
  fs::create_symlink("loop-b.pdf", dir.File("loop-a.pdf"));
  fs::create_symlink("loop-a.pdf", dir.File("loop-b.pdf"));
  std::string previous = "b/real.pdf";
  for (int i = 0; i < 41; ++i) {  // a/chain40.pdf is 41 links from the file
    const std::string name = "chain" + std::to_string(i) + ".pdf";
    fs::create_symlink(previous, dir.File("a/" + name));
    previous = name;
  }
  fs::create_symlink("b/real.pdf", dir.File("a/readonly-link.pdf"));
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  const size_t top = EntryCount(dir.Path()), in_a = EntryCount(dir.File("a")), in_b = EntryCount(dir.File("a/b"));
  for (const char* target : {"into-nothing.pdf", "loop-a.pdf", "a/chain40.pdf", "a/readonly-link.pdf"}) {
    SCOPED_TRACE(target);
    AtomicFileWriter writer(GetParam());
    EXPECT_FALSE(writer.Open(dir.File(target)));
  }
  EXPECT_EQ(EntryCount(dir.Path()), top);
  EXPECT_EQ(EntryCount(dir.File("a")), in_a);
  EXPECT_EQ(EntryCount(dir.File("a/b")), in_b);
  EXPECT_EQ(Content(file), "through three links");
  // 40 links are followed.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  AtomicFileWriter writer(GetParam());
  ASSERT_TRUE(writer.Open(dir.File("a/chain39.pdf")));
  ASSERT_TRUE(writer.Commit());
  EXPECT_EQ(Content(file), "");
}

}  // namespace
}  // namespace kestrane::platform
