// Replays the inputs the properties and bounded-reading fuzzers kept
// against the same properties they check.
#include <dirent.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fuzz_properties.h"
#include "ovra/files.h"

namespace {

// Returns how many files were fed to check, so a caller can demand more than zero; an empty folder
// would otherwise pass without testing anything. A file that cannot be read fails the test but
// still counts.
int replay(const std::string& folder, const std::function<std::string(std::string_view)>& check) {
  DIR* dir = ::opendir(folder.c_str());
  EXPECT_NE(dir, nullptr) << folder;
  if (!dir) return 0;
  int seen = 0;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    auto bytes = ovra::read_whole_file(folder + "/" + e->d_name);
    EXPECT_TRUE(bytes.ok());
    if (bytes) {
      // An empty answer means the property holds; any other text describes the breach and appears
      // in the failed comparison.
      EXPECT_EQ(check(*bytes), "") << e->d_name;
    }
    ++seen;
  }
  ::closedir(dir);
  return seen;
}

TEST(ContainerFuzzReplay, PropertiesAnswersReadAndRewriteToThemselves) {
  EXPECT_GT(replay(std::string(OVRA_FIXTURES) + "/props", ovra::testing::broken_rewrite), 0);
}

TEST(ContainerFuzzReplay, NoPartPastItsLimitIsHandedOut) {
  EXPECT_GT(replay(std::string(OVRA_FIXTURES) + "/bounded", ovra::testing::broken_bounds), 0);
}

}  // namespace
