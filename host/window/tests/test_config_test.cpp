/*
 * Checks how the test configuration's JSON text becomes settings, and that a value of the wrong
 * kind gives an error instead of a default.
 */
#include <gtest/gtest.h>

#include "ovra/window/test_config.h"

namespace {

using ovra::window::read_test_config;

TEST(TestConfig, WhatATestMayChange) {
  // The unknown key "later" is there to show that extra keys do not make the text fail.
  auto all = read_test_config(
      R"({"updater":{"publicKey":"k","caFile":"/ca.pem"},"refuseTitlebar":true,"clocks":{"presenter":"held","main":"running"},"later":1})");
  ASSERT_TRUE(all.ok()) << all.error();
  EXPECT_EQ(all->update_key, "k");
  EXPECT_EQ(all->ca_file, "/ca.pem");
  EXPECT_TRUE(all->refuse_titlebar);
  // The map's value says whether a window's clock is held: "held" reads as true and "running" as
  // false.
  EXPECT_EQ(all->clocks, (std::map<std::string, bool>{{"main", false}, {"presenter", true}}));

  auto none = read_test_config("{}");
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->clocks.empty());
  EXPECT_FALSE(none->refuse_titlebar);
}

TEST(TestConfig, AKeyOfTheWrongKindIsRefused) {
  struct {
    const char* text;
    const char* sentence;
  } cases[] = {
      {"[]", "the test configuration must be an object"},
      {R"({"refuseTitlebar":"yes"})", "the test configuration's refuseTitlebar must be true or false"},
      {R"({"clocks":["presenter"]})",
       "the test configuration's clocks must be an object of window labels, each \"held\" or \"running\""},
      {R"({"clocks":{"presenter":"stopped"}})",
       "the test configuration's clocks must be an object of window labels, each \"held\" or \"running\""},
  };
  // The sentences are compared whole, so rewording one in the reader means changing it here too.
  for (const auto& c : cases) {
    auto r = read_test_config(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error(), c.sentence) << c.text;
  }
}

}  // namespace
