// Replays the inputs the compound file fuzzer kept: each stream read is
// exactly its stated size, and the detector answers without crashing.
#include <dirent.h>

#include <gtest/gtest.h>

#include "cfb_properties.h"
#include "ovra/files.h"

namespace {

TEST(CfbFuzzReplay, KeptInputsKeepEveryProperty) {
  DIR* dir = ::opendir(OVRA_CFB_FIXTURES);
  ASSERT_NE(dir, nullptr);
  int seen = 0;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    auto bytes = ovra::read_whole_file(std::string(OVRA_CFB_FIXTURES) + "/" + e->d_name);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(ovra::testing::broken_cfb_property(*bytes), "") << e->d_name;
    ++seen;
  }
  ::closedir(dir);
  EXPECT_GT(seen, 0);
}

}  // namespace
