/*
 * Holds the built-in page table against the files it is made from. kUi is the source folder and
 * kRoot the form that is served, which may be the same folder; names are compared with the first
 * and contents with the second. The tests then follow each file through answer_page_request and
 * weigh the served scripts and styles against their sources.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ovra/window/app_config.h"
#include "ovra/window/page_files.h"
#include "ovra/window/page_request.h"

namespace {

namespace fs = std::filesystem;

const fs::path kUi = fs::path(OVRA_SOURCE_DIR) / "ui";
// What the table is made from: ui/ itself, or its served form in the build.
const fs::path kRoot = fs::path(OVRA_PAGE_ROOT);

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as empty
// text, without an error.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PageFiles, TheTableHoldsEveryFileOfThePageFolderByteForByte) {
  auto table = ovra::window::page_files();
  std::set<std::string> on_disk;
  // Paths are spelled as in the table: relative to ui, with forward slashes and one in front.
  for (const auto& e : fs::recursive_directory_iterator(kUi))
    if (e.is_regular_file()) on_disk.insert("/" + fs::relative(e.path(), kUi).generic_string());
  std::set<std::string> in_table;
  for (const auto& f : table) in_table.insert(std::string(f.path));
  EXPECT_EQ(in_table, on_disk);
  EXPECT_TRUE(std::is_sorted(table.begin(), table.end(),
                             [](const auto& a, const auto& b) { return a.path < b.path; }));
  for (const auto& f : table) {
    // The entry itself must come back, not an equal one, hence the comparison by address.
    EXPECT_EQ(ovra::window::find_page_file(table, f.path), &f) << f.path;
    auto plain = ovra::window::decompress_page_file(f);
    ASSERT_TRUE(plain.ok()) << f.path;
    EXPECT_TRUE(*plain == read(kRoot / std::string(f.path.substr(1)))) << f.path;
    // Brotli can make tiny or already packed files slightly larger. The limit is strict: a file of
    // 100 bytes may take at most 115.
    EXPECT_LT(f.brotli_size, f.plain_size + 16) << f.path;
  }
  EXPECT_EQ(ovra::window::find_page_file(table, "index.html"), nullptr);
  EXPECT_EQ(ovra::window::find_page_file(table, "/INDEX.HTML"), nullptr);
  EXPECT_NE(ovra::window::find_page_file(table, "/index.html"), nullptr);
}

TEST(PageFiles, ServedFilesEqualTheirSourcesAndOnlyPagesCarryThePolicy) {
  const std::string policy = ovra::window::security_policy_text();
  for (const auto& f : ovra::window::page_files()) {
    auto r = ovra::window::answer_page_request(ovra::window::page_files(), f.path, policy);
    ASSERT_EQ(r.status, 200) << f.path;
    EXPECT_EQ(r.served_path, f.path);
    EXPECT_TRUE(r.body == read(kRoot / std::string(f.path.substr(1)))) << f.path;
    bool page = f.path.size() > 5 && f.path.substr(f.path.size() - 5) == ".html";
    EXPECT_EQ(r.security_policy.has_value(), page) << f.path;
    if (page) {
      EXPECT_EQ(*r.security_policy, policy);
    }
  }
}

bool own_script_or_style(std::string_view path) {
  auto ends = [&](std::string_view tail) {
    return path.size() >= tail.size() && path.substr(path.size() - tail.size()) == tail;
  };
  // rfind from position 0 tests the prefix: /vendor/a.js is left out, /main.js is in.
  return path.rfind("/vendor/", 0) != 0 && (ends(".js") || ends(".css"));
}

// The page parses every script and style sheet it names before its first
// frame: ours are served without their comments, everything else exactly as
// ui/ holds it.
TEST(PageFiles, OwnScriptsAndStylesAreServedWithoutTheirComments) {
  size_t source_bytes = 0;
  size_t served_bytes = 0;
  for (const auto& f : ovra::window::page_files()) {
    auto plain = ovra::window::decompress_page_file(f);
    ASSERT_TRUE(plain.ok()) << f.path;
    const std::string source = read(kUi / std::string(f.path.substr(1)));
    if (!own_script_or_style(f.path)) {
      EXPECT_TRUE(*plain == source) << f.path;
      continue;
    }
    source_bytes += source.size();
    served_bytes += plain->size();
    EXPECT_NE(plain->rfind("/*", 0), 0u) << f.path << " is served with its opening comment";
    EXPECT_NE(plain->rfind("//", 0), 0u) << f.path << " is served with its opening comment";
  }
  ASSERT_GT(source_bytes, 0u);
  // More than a fifth has to go, counted over these files together and not for each: of 1000
  // source bytes fewer than 800 may be served.
  EXPECT_LT(served_bytes, source_bytes * 4 / 5);
}

}  // namespace
