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

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PageFiles, TheTableHoldsEveryFileOfThePageFolderByteForByte) {
  auto table = ovra::window::page_files();
  std::set<std::string> on_disk;
  for (const auto& e : fs::recursive_directory_iterator(kUi))
    if (e.is_regular_file()) on_disk.insert("/" + fs::relative(e.path(), kUi).generic_string());
  std::set<std::string> in_table;
  for (const auto& f : table) in_table.insert(std::string(f.path));
  EXPECT_EQ(in_table, on_disk);
  EXPECT_TRUE(std::is_sorted(table.begin(), table.end(),
                             [](const auto& a, const auto& b) { return a.path < b.path; }));
  for (const auto& f : table) {
    EXPECT_EQ(ovra::window::find_page_file(table, f.path), &f) << f.path;
    auto plain = ovra::window::decompress_page_file(f);
    ASSERT_TRUE(plain.ok()) << f.path;
    EXPECT_TRUE(*plain == read(kUi / std::string(f.path.substr(1)))) << f.path;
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
    EXPECT_TRUE(r.body == read(kUi / std::string(f.path.substr(1)))) << f.path;
    bool page = f.path.size() > 5 && f.path.substr(f.path.size() - 5) == ".html";
    EXPECT_EQ(r.security_policy.has_value(), page) << f.path;
    if (page) {
      EXPECT_EQ(*r.security_policy, policy);
    }
  }
}

}  // namespace
