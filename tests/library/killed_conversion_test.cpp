// A conversion killed with SIGKILL at any moment leaves the target's folder as it was: the same
// names, and the old target byte for byte (or, when the kill came after the rename, the whole
// new document). The conversions run in a child process (the conversion tool on the built
// library) killed after delays spread over a whole conversion of a large picture.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "support/bmp_builder.h"
#include "support/test_support.h"

namespace {

using namespace kestrane::test;
using Clock = std::chrono::steady_clock;

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Starts the conversion of source into target in a child process; answers its id.
pid_t StartConversion(const std::string& source, const std::string& target) {
  const std::string tool = ToolPath("jpeg_convert");
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl(tool.c_str(), tool.c_str(), KESTRANE_LIBRARY_PATH, source.c_str(), target.c_str(), nullptr);
    _exit(127);
  }
  return pid;
}

// A picture of noise, so that its compression and its output take a while.
std::string NoisyBmp(int width, int height) {
  BmpSpec spec;
  spec.width = width;
  spec.height = height;
  spec.pixels.resize(static_cast<size_t>(width) * 3 * static_cast<size_t>(height));
  uint32_t state = 12345;
  for (char& c : spec.pixels) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  return BuildBmp(spec);
}

TEST(KilledConversion, LeavesTheFolderAsItWas) {
  TempDir dir;
  const std::string source = dir.File("picture.bmp");
  const std::string target = dir.File("picture.pdf");
  const std::string old_target = "%PDF-1.4\n% the old target, kept byte for byte\n";
  ASSERT_TRUE(WriteFile(source, NoisyBmp(2000, 1500)));
  ASSERT_TRUE(WriteFile(target, old_target));
  const std::set<std::string> before = Names(dir.Path());

  // One whole conversion gives the span over which the kills are spread, and the new document.
  const Clock::time_point start = Clock::now();
  int status = 0;
  ASSERT_EQ(waitpid(StartConversion(source, target), &status, 0) > 0 && WIFEXITED(status), true);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const auto span = Clock::now() - start;
  ASSERT_TRUE(QpdfCheckClean(target));
  const std::string whole = ReadFile(target);
  ASSERT_NE(whole, old_target);

  // A new document differs from the first one only in its dates and identifier.
  const auto whole_new = [&whole](const std::string& pdf) {
    return pdf.size() == whole.size() && pdf.rfind("%PDF-", 0) == 0 && pdf.ends_with("%%EOF\n");
  };
  constexpr int kKills = 30;
  int killed = 0, leftovers = 0;
  for (int i = 0; i < kKills; ++i) {
    ASSERT_TRUE(WriteFile(target, old_target));
    const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(span * (i + 0.5) / kKills * 1.05);
    const pid_t child = StartConversion(source, target);
    std::this_thread::sleep_for(delay);
    kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    killed += WIFSIGNALED(status) ? 1 : 0;
    // The one moment that may leave a name behind lies between two system calls in a row:
    // giving the finished file its temporary name and renaming that over the target. What it
    // leaves is the whole new document under ".picture.pdf.XXXXXX"; it must stay rare.
    for (const std::string& name : Names(dir.Path())) {
      if (before.count(name)) continue;
      const bool finished = name.rfind(".picture.pdf.", 0) == 0 && whole_new(ReadFile(dir.File(name)));
      EXPECT_TRUE(finished) << name << " left after a kill after " << delay.count() << " us";
      leftovers += finished ? 1 : 0;
      std::filesystem::remove(dir.File(name));
    }
    for (const std::string& name : before) EXPECT_TRUE(std::filesystem::exists(dir.File(name))) << name;
    const std::string now = ReadFile(target);
    EXPECT_TRUE(now == old_target || whole_new(now)) << "killed after " << delay.count() << " us";
  }
  // The delays are spread over one measured conversion; on a busy machine later conversions run
  // faster or slower than that one, so only a share of the kills is sure to fall inside.
  EXPECT_GE(killed, kKills / 4) << "kills fall inside a conversion";
  EXPECT_LE(leftovers, 1);
}

}  // namespace
