// The shared PowerPoint corpus sits beside the checkout (../shared), not in
// it. A check that needs it and cannot find it skips and says so; under CI
// (CI=true) it fails instead, naming what is missing, so a run that could
// not look is never read as a run that found nothing wrong.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace ovra::test {

inline bool under_ci() {
  const char* ci = std::getenv("CI");
  if (!ci) return false;
  const std::string_view v(ci);
  return !v.empty() && v != "false" && v != "0";
}

// The path as a person reads it, without "a/../".
inline std::string shown(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }

}  // namespace ovra::test

// In a test body: `OVRA_NEED_CORPUS(found, path);` returns from the test
// when `found` is false, with a skip or (under CI) a failure naming `path`.
#define OVRA_NEED_CORPUS(found, path)                                                       \
  if (found) {                                                                              \
  } else if (::ovra::test::under_ci())                                                      \
    GTEST_FAIL() << "the shared PowerPoint corpus is missing (CI=true): "                   \
                 << ::ovra::test::shown(path);                                              \
  else                                                                                      \
    GTEST_SKIP() << "the shared PowerPoint corpus is not beside this checkout: "            \
                 << ::ovra::test::shown(path)
