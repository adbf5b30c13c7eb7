// Starts the H_Kestrane window on a virtual display: it stays up until it is stopped, and its
// self-test presses the convert and count buttons with the fields filled in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace kestrane::test {
namespace {

std::string ProgramPath() {
  return (std::filesystem::path(KESTRANE_TOOLS_DIR) / ".." / "testapp" / "H_Kestrane").lexically_normal().string();
}

// The output of one command of the session, between its markers.
std::string Section(const std::string& output, const std::string& name) {
  const std::string begin = "<<" + name + "\n", end = ">>" + name + "\n";
  const std::size_t from = output.find(begin);
  const std::size_t to = output.find(end);
  if (from == std::string::npos || to == std::string::npos || to < from) return "<missing>";
  return output.substr(from + begin.size(), to - from - begin.size());
}

TEST(HKestraneWindow, RunsOnAVirtualDisplay) {
  const std::string program = ProgramPath();
  if (!std::filesystem::exists(program)) GTEST_SKIP() << "H_Kestrane is not built";
  TempDir dir;
  const std::string jpeg = dir.File("photo.jpg");
  ASSERT_EQ(RunCommand(tool::kConvert + " -size 12x6 xc:red " + ShellQuote(jpeg)), 0);

  // The font libraries under the window keep process-long caches that a leak-checking build
  // would report at exit; only those are excused.
  ASSERT_TRUE(WriteFile(dir.File("leaks.supp"), "leak:libfontconfig.so\nleak:libXft.so\nleak:libX11.so\n"));

  // One display for all runs, so that parallel tests do not race for display numbers.
  const std::string p = ShellQuote(program);
  const std::string script =
      "LSAN_OPTIONS=\"suppressions=" + dir.File("leaks.supp") + ":print_suppressions=0:${LSAN_OPTIONS:-}\"; export LSAN_OPTIONS\n"
      "echo '<<plain'; timeout 5 " + p + "; echo \"status=$?\"; echo '>>plain'\n"
      "echo '<<convert'; " + p + " --self-test choose=" + ShellQuote(jpeg) + "; echo \"status=$?\"; echo '>>convert'\n"
      "echo '<<badnumber'; " + p + " --self-test source=" + ShellQuote(jpeg) + " target=" +
      ShellQuote(dir.File("never.pdf")) + " border=1.5; echo \"status=$?\"; echo '>>badnumber'\n"
      "echo '<<hexborder'; " + p + " --self-test source=" + ShellQuote(jpeg) + " target=" +
      ShellQuote(dir.File("hex.pdf")) + " border='$10' tiff_page=; echo \"status=$?\"; echo '>>hexborder'\n";
  ASSERT_TRUE(WriteFile(dir.File("session.sh"), script));
  std::string output, errors;
  RunCommand("timeout 120 " + tool::kXvfbRun + " -a sh " + ShellQuote(dir.File("session.sh")) + " 2>" +
                 ShellQuote(dir.File("stderr.txt")),
             &output);
  RunCommand("cat " + ShellQuote(dir.File("stderr.txt")), &errors);
  SCOPED_TRACE(output + "\nstandard error:\n" + errors);

  // Without the self-test flag the window runs until it is stopped, and does not crash.
  EXPECT_EQ(Section(output, "plain"), "status=124\n");

  // Choosing the source proposes "<source>.pdf"; the starting fields convert it.
  EXPECT_EQ(Section(output, "convert"), "result=1\ntiff_count=9004\nstatus=0\n");
  EXPECT_TRUE(QpdfCheckClean(jpeg + ".pdf"));

  // A number field that holds no whole number shows the error and calls nothing.
  EXPECT_EQ(Section(output, "badnumber"),
            "result=\ntiff_count=9004\nerror='1.5' is not a valid integer value\nstatus=0\n");
  EXPECT_FALSE(FileExists(dir.File("never.pdf")));

  // "$10" is a number; an empty TIFF page field passes 0.
  EXPECT_EQ(Section(output, "hexborder"), "result=1\ntiff_count=9004\nstatus=0\n");
  EXPECT_TRUE(QpdfCheckClean(dir.File("hex.pdf")));
}

}  // namespace
}  // namespace kestrane::test
