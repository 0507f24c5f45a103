#include "ovra/watch/file_version.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "watch_fixtures.h"

using namespace ovra::watch;
using namespace ovra::watch::testing;

namespace {

std::string hex(const Digest& d) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : d) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

Digest sha256_of(const std::string& bytes) {
  Digest d{};
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), d.data());
  return d;
}

void set_time(const std::string& path, time_t seconds, long nanos) {
  timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(FileVersion, TimesInMilliseconds) {
  struct Case {
    time_t sec;
    long nsec;
    int64_t millis;
  };
  const Case cases[] = {
      {0, 0, 0},
      {1, 999'999'999, 1999},
      {1'700'000'000, 123'456'789, 1'700'000'000'123},
      {-1, 500'000'000, 0},
      {-86'400, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(modified_millis(timespec{c.sec, c.nsec}), c.millis) << c.sec;
}

TEST(FileVersion, HashesWholeContentsAcrossBufferBoundaries) {
  TempDir dir;
  std::string big(3 * 1024 * 1024 + 5, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"big", big, hex(sha256_of(big))},
  };
  for (const Case& c : cases) {
    put_file(dir / c.name, c.bytes);
    auto d = hash_file(dir / c.name);
    ASSERT_TRUE(d) << c.name << ": " << d.failure.text;
    EXPECT_EQ(hex(*d.value), c.expected) << c.name;
  }
}

TEST(FileVersion, ReadingFailures) {
  TempDir dir;
  put_file(dir / "file", "x");
  std::filesystem::create_directory(dir / "folder");
  struct Case {
    std::string path;
    bool not_found;
    std::string text;
  };
  const Case cases[] = {
      {dir / "missing", true, "entity not found"},
      {dir / "folder", false, "Is a directory (os error 21)"},
      {dir / "file/below", false, "Not a directory (os error 20)"},
  };
  for (const Case& c : cases) {
    auto v = read_version(c.path);
    ASSERT_FALSE(v) << c.path;
    EXPECT_EQ(v.failure.not_found, c.not_found) << c.path;
    EXPECT_EQ(v.failure.text, c.text) << c.path;
  }
}

TEST(FileVersion, Fingerprints) {
  TempDir dir;
  put_file(dir / "file", "12345");
  set_time(dir / "file", 1'600'000'000, 250'000'000);
  struct Case {
    std::string path;
    Fingerprint::Kind kind;
    uint64_t size;
    int64_t modified;
  };
  const Case cases[] = {
      {dir / "file", Fingerprint::Kind::present, 5, 1'600'000'000'250},
      {dir / "missing", Fingerprint::Kind::missing, 0, 0},
      {dir / "file/below", Fingerprint::Kind::failed, 0, 0},
  };
  for (const Case& c : cases) {
    Fingerprint f = file_fingerprint(c.path);
    EXPECT_EQ(f.kind, c.kind) << c.path;
    EXPECT_EQ(f.size, c.size) << c.path;
    EXPECT_EQ(f.modified, c.modified) << c.path;
  }
}

TEST(SettleAndCompare, DecidesByContents) {
  TempDir dir;
  const std::string file = dir / "talk.ovdk";
  enum class Then { nothing, touch, same_size_and_time, renamed_over, rewrite, remove, folder };
  struct Case {
    const char* what;
    Then then;
    Change change;
    bool version;
    bool inconclusive;
  };
  const Case cases[] = {
      {"untouched", Then::nothing, Change::same, false, false},
      {"same bytes, time moved", Then::touch, Change::same, true, false},
      {"other bytes, size and time kept", Then::same_size_and_time, Change::same, false, false},
      {"another file of that size and time renamed over it", Then::renamed_over, Change::changed, true, false},
      {"other bytes", Then::rewrite, Change::changed, true, false},
      {"deleted", Then::remove, Change::removed, false, false},
      {"a folder in its place", Then::folder, Change::same, false, true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(file);
    put_file(file, "known");
    set_time(file, 1'600'000'000, 0);
    auto known = read_version(file);
    ASSERT_TRUE(known);
    switch (c.then) {
      case Then::nothing:
        break;
      case Then::touch:
        set_time(file, 1'600'000'100, 0);
        break;
      case Then::same_size_and_time:
        put_file(file, "KNOWN");
        set_time(file, 1'600'000'000, 0);
        break;
      case Then::renamed_over:
        put_file(file + ".new", "KNOWN");
        set_time(file + ".new", 1'600'000'000, 0);
        std::filesystem::rename(file + ".new", file);
        break;
      case Then::rewrite:
        put_file(file, "another version");
        break;
      case Then::remove:
        std::filesystem::remove(file);
        break;
      case Then::folder:
        std::filesystem::remove(file);
        std::filesystem::create_directory(file);
        break;
    }
    Comparison r = settle_and_compare(file, *known.value);
    EXPECT_EQ(r.change, c.change) << c.what;
    EXPECT_EQ(r.version.has_value(), c.version) << c.what;
    EXPECT_EQ(r.inconclusive, c.inconclusive) << c.what;
    if (c.then == Then::touch) {
      EXPECT_EQ(r.version->modified, 1'600'000'100'000) << c.what;
    }
    if (c.then == Then::rewrite) {
      EXPECT_EQ(r.version->digest, sha256_of("another version")) << c.what;
    }
  }
}

// Another program writes the file in two parts and keeps it open between
// them: a check made meanwhile must wait for the end and read the whole,
// though size and time stand still in the pause. The known version has a
// size of its own: the first part can be written within the millisecond of
// the known one, and a file of the known size and time is taken as known
// without being read.
TEST(SettleAndCompare, WaitsForAWriterThatHoldsTheFileOpen) {
  TempDir dir;
  const std::string file = dir / "talk.ovdk";
  put_file(file, "the known version");
  auto known = read_version(file);
  ASSERT_TRUE(known);

  Outside writer(
      "exec 3>\"$1\"; printf first >&3; : > \"$2\"; while [ ! -e \"$3\" ]; do sleep 0.05; done; printf second >&3",
      {file, dir / "begun", dir / "go"});
  auto wait_for_file = [](const std::string& path) {
    for (int i = 0; i < 3000 && !std::filesystem::exists(path); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::filesystem::exists(path);
  };
  ASSERT_TRUE(wait_for_file(dir / "begun"));
  EXPECT_TRUE(held_for_writing(file));

  Comparison r;
  std::thread check([&] { r = settle_and_compare(file, *known.value); });
  // Room for the check to find the file steady yet still being written.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  put_file(dir / "go", "");
  check.join();
  EXPECT_EQ(writer.finish(), 0);
  EXPECT_EQ(r.change, Change::changed);
  ASSERT_TRUE(r.version);
  EXPECT_EQ(hex(r.version->digest), hex(sha256_of("firstsecond")));
  EXPECT_FALSE(held_for_writing(file));
}

}  // namespace
