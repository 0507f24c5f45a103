#include "ovra/build_facts.h"

#include <regex>
#include <string>

#include <gtest/gtest.h>

namespace {

using ovra::about::build_facts;

bool matches(std::string_view text, const char* pattern) {
  return std::regex_match(std::string(text), std::regex(pattern));
}

TEST(BuildFacts, HaveTheirForms) {
  const auto& f = build_facts();
  EXPECT_TRUE(matches(f.built, R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")) << f.built;
  EXPECT_TRUE(matches(f.suite_version, R"(\d+\.\d+\.\d+.*)")) << f.suite_version;
  EXPECT_FALSE(f.target.empty());
  EXPECT_FALSE(f.profile.empty());
  EXPECT_TRUE(f.build.empty() || matches(f.build, R"([1-9]\d*)")) << f.build;
}

// Whatever git said, the facts agree with each other: a found commit has
// its digits and a state that tells whether the source was changed; a
// commit that was not found has no digits and a state that says why.
TEST(BuildFacts, TheCommitAndItsStateAgree) {
  const auto& f = build_facts();
  if (f.git_state.starts_with("git failed")) {
    EXPECT_EQ(f.commit, "");
    EXPECT_FALSE(f.modified);
    return;
  }
  EXPECT_TRUE(matches(f.commit, "[0-9a-f]{8}")) << f.commit;
  EXPECT_EQ(f.git_state, f.modified ? "modified, from git" : "clean, from git");
  EXPECT_TRUE(f.commit_date.empty() || matches(f.commit_date, R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d([+-]\d\d:\d\d|Z))"))
      << f.commit_date;
}

}  // namespace
