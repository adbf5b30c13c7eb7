// kestrane.txt, which the window's labels tell the user to read, stands beside H_Kestrane and
// keeps up with the header: every code the header defines and every argument of both functions
// appear in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using kestrane::test::ReadFile;

const fs::path kSourceRoot = fs::path(KESTRANE_FIXTURES_DIR) / ".." / "..";

// The parameter names of one function the header declares.
std::set<std::string> ParametersOf(const std::string& header, const std::string& function) {
  const size_t open = header.find(function + "(");
  const size_t close = header.find(");", open);
  if (open == std::string::npos || close == std::string::npos) return {};
  const std::string list = header.substr(open, close - open + 1);
  std::set<std::string> names;
  static const std::regex kName(R"((\w+)\s*[,)])");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), kName); it != std::sregex_iterator(); ++it)
    names.insert((*it)[1]);
  return names;
}

bool HasWord(const std::string& text, const std::string& word) {
  return std::regex_search(text, std::regex("(^|[^\\w])" + word + "([^\\w]|$)"));
}

TEST(KestraneTxt, NamesEveryCodeAndArgumentOfTheHeader) {
  const std::string header = ReadFile((kSourceRoot / "include" / "kestrane.h").string());
  const std::string text = ReadFile((kSourceRoot / "testapp" / "kestrane.txt").string());
  ASSERT_FALSE(header.empty());
  ASSERT_FALSE(text.empty());

  static const std::regex kCode(R"(#define (KESTRANE_\w+) (\d+))");
  int codes = 0;
  for (auto it = std::sregex_iterator(header.begin(), header.end(), kCode); it != std::sregex_iterator(); ++it) {
    ++codes;
    EXPECT_TRUE(HasWord(text, (*it)[2])) << (*it)[1] << " " << (*it)[2];
  }
  EXPECT_EQ(codes, 13);  // 1, 9001 to 9011, 99999

  const std::set<std::string> vorlenta = ParametersOf(header, "Vorlenta");
  const std::set<std::string> count = ParametersOf(header, "GetTIFFcount");
  EXPECT_EQ(vorlenta.size(), 24u);
  EXPECT_EQ(count, std::set<std::string>{"FileName"});
  for (const auto* names : {&vorlenta, &count})
    for (const std::string& name : *names) EXPECT_TRUE(HasWord(text, name)) << name;
  // Each result code of Vorlenta opens a line of the list.
  for (int code = 9001; code <= 9011; ++code)
    EXPECT_TRUE(std::regex_search(text, std::regex("\\n" + std::to_string(code) + " "))) << code;
}

TEST(KestraneTxt, StandsBesideTheProgram) {
  const fs::path program = (fs::path(KESTRANE_TOOLS_DIR) / ".." / "testapp" / "H_Kestrane").lexically_normal();
  if (!fs::exists(program)) GTEST_SKIP() << "H_Kestrane is not built";
  EXPECT_EQ(ReadFile((program.parent_path() / "kestrane.txt").string()),
            ReadFile((kSourceRoot / "testapp" / "kestrane.txt").string()));
}

}  // namespace
