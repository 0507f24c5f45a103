// Replays the inputs the fuzzer kept against the same properties it checks.
#include <dirent.h>

#include <gtest/gtest.h>

#include <string>

#include "invariants.h"
#include "ovra/files.h"

namespace {

TEST(XmlFuzzReplay, KeptInputsKeepEveryProperty) {
  DIR* dir = ::opendir(OVRA_XML_FIXTURES);
  ASSERT_NE(dir, nullptr);
  int seen = 0;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    auto bytes = ovra::read_whole_file(std::string(OVRA_XML_FIXTURES) + "/" + e->d_name);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(ovra::xml::testing::broken_invariant(*bytes), "") << e->d_name;
    ++seen;
  }
  ::closedir(dir);
  EXPECT_GT(seen, 0);
}

}  // namespace
