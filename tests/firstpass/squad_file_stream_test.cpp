/*
 * Tests TSquadFileStream with UTF-16 file names: creating and reading a file, WideFileExists for
 * files, folders and invalid names, and how a failed open behaves for each mode.
 */
#include "firstpass/squad_file_stream.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace kestrane::firstpass {
namespace {

// Widens each byte into one UTF-16 unit, which gives the right name only for ASCII paths.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

TEST(SquadFileStream, OpenModesAndExistence) {
  char pattern[] = "/tmp/kestrane_squad_stream_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  const std::string file = folder + "/empty.bin";
  std::ofstream(file).close();
  // Only an existing regular file counts. A folder, a missing path and a lone surrogate that
  // cannot be converted all answer false.
  EXPECT_TRUE(WideFileExists(Wide(file)));
  EXPECT_FALSE(WideFileExists(Wide(folder)));
  EXPECT_FALSE(WideFileExists(Wide(folder + "/none")));
  EXPECT_FALSE(WideFileExists(u"\xD800"));  // not a valid UTF-16 name

  {
    TSquadFileStream out(Wide(file), TSquadFileStream::kCreate);
    EXPECT_TRUE(out.WriteString("abc"));
  }
  {
    TSquadFileStream in(Wide(file), TSquadFileStream::kReadShared);
    char buffer[8] = {};
    EXPECT_EQ(in.Read(buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
  }
  // A failed open is silent: the stream reads nothing.
  TSquadFileStream missing(Wide(folder + "/none"), TSquadFileStream::kReadShared);
  char byte = 0;
  EXPECT_EQ(missing.Read(&byte, 1), 0);
  EXPECT_EQ(missing.Seek(0, SeekOrigin::Begin), -1);
  // 3 is not one of the open modes, so no handle is opened.
  TSquadFileStream bad_access(Wide(file), 3);
  EXPECT_EQ(bad_access.Handle(), platform::kInvalidHandle);
  // Unlike a read open, a create in a folder that does not exist throws EFCreateError.
  EXPECT_THROW(TSquadFileStream(Wide(folder + "/no/such.pdf"), TSquadFileStream::kCreate), EFCreateError);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kestrane::firstpass
