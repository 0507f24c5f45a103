#include "ovra/file_replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "deck_fixtures.h"
#include "ovra/watch/file_version.h"

using namespace ovra;
using namespace ovra::testing;

namespace {

// The writers keep the file they wrote open to copy unchanged entries from
// it later; that must not look like another program still writing it, or
// every outside change would wait out the whole settle limit.
TEST(ReplaceAtPath, TheKeptFileIsNotHeldForWriting) {
  TempDir dir;
  std::string target = dir.path + "/deck.ovdk";
  put_file(target, "old");
  OwnedFd kept;
  auto failure = replace_at_path(target, [](int fd) { return write_all(fd, "new bytes"); }, &kept);
  ASSERT_FALSE(failure);
  ASSERT_TRUE(kept);
  EXPECT_EQ(::fcntl(kept.get(), F_GETFL) & O_ACCMODE, O_RDONLY);
  EXPECT_FALSE(watch::held_for_writing(target));
  char buf[16] = {};
  EXPECT_EQ(::pread(kept.get(), buf, sizeof buf, 0), 9);
  EXPECT_STREQ(buf, "new bytes");
}

}  // namespace
