// Replays the inputs the fuzzer kept: none may crash the reader, every
// refusal carries its position, and whatever parses writes back stably.
#include <dirent.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "ovra/json/decode.h"

namespace {

TEST(FuzzReplay, KeptInputsReadAndWriteBackStably) {
  DIR* dir = ::opendir(OVRA_JSON_FIXTURES);
  ASSERT_NE(dir, nullptr);
  int seen = 0;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(std::string(OVRA_JSON_FIXTURES) + "/" + e->d_name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    auto parsed = ovra::json::parse(ss.str());
    if (!parsed) {
      EXPECT_NE(parsed.error().find(" at line "), std::string::npos) << e->d_name;
    } else {
      std::string once = ovra::json::to_compact(*parsed);
      auto again = ovra::json::parse(once);
      ASSERT_TRUE(again.ok()) << e->d_name;
      EXPECT_EQ(ovra::json::to_compact(*again), once) << e->d_name;
    }
    ++seen;
  }
  ::closedir(dir);
  EXPECT_GT(seen, 100);
}

}  // namespace
