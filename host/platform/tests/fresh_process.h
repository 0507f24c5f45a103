// Checks that change process-wide state for good (the key ring, the bus the
// process is connected to) run in a fresh copy of the test program: a gtest
// death test in the "threadsafe" style re-executes the binary, so the copy
// starts with no D-Bus connection and no key ring session of its own.
#pragma once

#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#define IN_FRESH_PROCESS(body)                      \
  do {                                              \
    GTEST_FLAG_SET(death_test_style, "threadsafe"); \
    EXPECT_EXIT(                                    \
        {                                           \
          body;                                     \
          _exit(0);                                 \
        },                                          \
        ::testing::ExitedWithCode(0), "");          \
  } while (0)

// Inside IN_FRESH_PROCESS: ends the copy as a failure, saying why.
#define CHILD_CHECK(cond, ...)           \
  do {                                   \
    if (!(cond)) {                       \
      std::fprintf(stderr, __VA_ARGS__); \
      _exit(1);                          \
    }                                    \
  } while (0)
