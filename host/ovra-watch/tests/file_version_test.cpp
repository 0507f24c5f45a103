#include "ovra/watch/file_version.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <sys/stat.h>

#include <algorithm>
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

std::string pattern(size_t n, unsigned seed) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : s) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

struct OpenFile {
  int fd;
  explicit OpenFile(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~OpenFile() { ::close(fd); }
};

TEST(DigestBehind, FollowsTheWriterToTheWholeDigest) {
  // However the writer tells its progress, the digest is that of the whole
  // file; a size the file does not reach is a failure, not a digest.
  TempDir dir;
  const std::string bytes = pattern(9 * 1024 * 1024 + 77, 1);
  put_file(dir / "f", bytes);
  struct Row {
    const char* how;
    uint64_t told_every;  // told after every `told_every` bytes; 0: never before finishing
    uint64_t size;
    bool whole;
  };
  const Row rows[] = {
      {"told nothing", 0, bytes.size(), true},
      {"told by the megabyte and a bit", 1'000'003, bytes.size(), true},
      {"told in one go", bytes.size(), bytes.size(), true},
      {"a size past the end", 0, bytes.size() + 1, false},
  };
  for (const Row& row : rows) {
    OpenFile f(dir / "f");
    DigestBehind digest(f.fd);
    if (row.told_every) {
      for (uint64_t at = row.told_every; at < row.size + row.told_every; at += row.told_every)
        digest.written(std::min(at, row.size));
    }
    auto d = digest.finish(row.size);
    if (!row.whole) {
      EXPECT_FALSE(d) << row.how;
      continue;
    }
    ASSERT_TRUE(d) << row.how << ": " << d.failure.text;
    EXPECT_EQ(hex(*d.value), hex(sha256_of(bytes))) << row.how;
  }
}

TEST(DigestBehind, TakesOnFromTheFileItBeginsLike) {
  // A file that begins as the base does takes the base's digest on from its
  // furthest mark within the start they share, and leaves marks of its own
  // for the next file; the start it shares is not read again.
  TempDir dir;
  const std::string base = pattern(13 * 1024 * 1024, 2);
  put_file(dir / "base", base);
  std::shared_ptr<const DigestMarks> base_marks;
  {
    OpenFile f(dir / "base");
    auto d = hash_open_file(f.fd, base_marks);
    ASSERT_TRUE(d);
    EXPECT_EQ(hex(*d.value), hex(sha256_of(base)));
    ASSERT_TRUE(base_marks);
  }
  const uint64_t shared = 9 * 1024 * 1024 + 5;
  const std::string next = base.substr(0, shared) + pattern(6 * 1024 * 1024, 3);
  put_file(dir / "next", next);
  std::shared_ptr<const DigestMarks> next_marks;
  {
    OpenFile f(dir / "next");
    DigestBehind digest(f.fd, base_marks);
    digest.written(next.size(), shared);
    auto d = digest.finish(next.size());
    ASSERT_TRUE(d) << d.failure.text;
    EXPECT_EQ(hex(*d.value), hex(sha256_of(next)));
    next_marks = digest.marks();
    ASSERT_TRUE(next_marks);
    const DigestMarks::Mark* last = next_marks->furthest_within(next.size());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(DigestMarks::offset_of(*last), 3 * kDigestMarkEvery);
  }
  // The marks taken on from the base carry on into a third file.
  const std::string third = next.substr(0, 14 * 1024 * 1024) + "and then something else";
  put_file(dir / "third", third);
  {
    OpenFile f(dir / "third");
    DigestBehind digest(f.fd, next_marks);
    digest.written(third.size(), 14 * 1024 * 1024);
    auto d = digest.finish(third.size());
    ASSERT_TRUE(d) << d.failure.text;
    EXPECT_EQ(hex(*d.value), hex(sha256_of(third)));
  }
  // What is said to be the base's start is taken on without reading: a
  // file whose start only claims to be the base's gets the digest of the
  // base's start, to the mark, followed by its own bytes.
  const std::string claims = pattern(shared, 4) + next.substr(shared);
  put_file(dir / "claims", claims);
  {
    OpenFile f(dir / "claims");
    DigestBehind digest(f.fd, base_marks);
    digest.written(claims.size(), shared);
    auto d = digest.finish(claims.size());
    ASSERT_TRUE(d) << d.failure.text;
    const uint64_t mark = 2 * kDigestMarkEvery;
    EXPECT_EQ(hex(*d.value), hex(sha256_of(base.substr(0, mark) + claims.substr(mark))));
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
