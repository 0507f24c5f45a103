/*
 * Covers the two stored lists, recent files and user templates, from their JSON text up to the
 * files on disk. The first tests work on strings: the indented layout that is written, the
 * sentences for refused input, and markup that must come back unchanged. The ListFiles tests then
 * use a temporary folder to show that loading answers an empty list on bad input, while storing
 * creates the folder, replaces the file and keeps an unreadable one aside. The last test sets
 * environment variables to find the data folder.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "ovra/files.h"
#include "ovra/list_records.h"

using namespace ovra;

namespace {

const RecentEntry kTalk{"/d/a.ovdk", "A", "2026-01-05T09:30:12.125+00:00"};

TEST(ListRecords, FileTextLayout) {
  EXPECT_EQ(recent_entries_file_text({}), "[]");
  EXPECT_EQ(recent_entries_file_text({kTalk}),
            "[\n"
            "  {\n"
            "    \"path\": \"/d/a.ovdk\",\n"
            "    \"title\": \"A\",\n"
            "    \"last_opened\": \"2026-01-05T09:30:12.125+00:00\"\n"
            "  }\n"
            "]");
  EXPECT_EQ(user_templates_file_text({{"ab12cd34", "N", "<p>\"x\"</p>\n\t\x01/é", "C"}, {"z", "M", "", "D"}}),
            "[\n"
            "  {\n"
            "    \"id\": \"ab12cd34\",\n"
            "    \"name\": \"N\",\n"
            "    \"html\": \"<p>\\\"x\\\"</p>\\n\\t\\u0001/é\",\n"
            "    \"created\": \"C\"\n"
            "  },\n"
            "  {\n"
            "    \"id\": \"z\",\n"
            "    \"name\": \"M\",\n"
            "    \"html\": \"\",\n"
            "    \"created\": \"D\"\n"
            "  }\n"
            "]");
}

TEST(ListRecords, ReadingAList) {
  // Keys may come in another order and unknown ones such as zz are dropped, but a repeated key is
  // refused; column 20 is the colon after the second path. All three fields are required, so
  // leaving out last_opened refuses the list as a whole, not just that entry.
  struct Case {
    std::string text;
    std::string result;  // the list written again compact, or the refusal
  } cases[] = {
      {R"([{"path":"p","title":"t","last_opened":"l"}])", R"([{"path":"p","title":"t","last_opened":"l"}])"},
      {R"( [{"zz":{"a":[1]},"last_opened":"l","title":"t","path":"p"}] )", R"([{"path":"p","title":"t","last_opened":"l"}])"},
      {"[]", "[]"},
      {R"([{"path":"p","title":"t"}])", "missing field `last_opened` at line 1 column 26"},
      {R"([{"path":"p","path":"q","title":"t","last_opened":"l"}])", "duplicate field `path` at line 1 column 20"},
      {R"([{"path":"p","title":null,"last_opened":"l"}])", "invalid type: null, expected a string at line 1 column 26"},
      {R"(["p"])", "invalid type: string \"p\", expected struct RecentEntry at line 1 column 5"},
      {"{}", "invalid type: map, expected a sequence at line 1 column 1"},
      {"[] x", "trailing characters at line 1 column 4"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& c : cases) {
    auto r = read_recent_entries(c.text);
    EXPECT_EQ(r ? write_recent_entries_json(*r) : r.error(), c.result) << c.text;
  }
  auto t = read_user_templates(R"([{"id":"i","name":"n","html":"h"}])");
  EXPECT_EQ(t.ok() ? "accepted" : t.error(), "missing field `created` at line 1 column 34");
  EXPECT_EQ(read_user_templates("[1]").error(),
            "invalid type: integer `1`, expected struct UserTemplate at line 1 column 3");
}

TEST(ListRecords, TemplateMarkupSurvivesTheFile) {
  const UserTemplate t{"ab12cd34", "Quote", "<blockquote class=\"q\">\r\n  \"Hi\" \\ there\n</blockquote>", "C"};
  auto back = read_user_templates(user_templates_file_text({t}));
  ASSERT_TRUE(back.ok()) << back.error();
  ASSERT_EQ(back->size(), 1u);
  EXPECT_EQ((*back)[0].html, t.html);
  EXPECT_EQ(write_user_template_json(t),
            R"({"id":"ab12cd34","name":"Quote","html":"<blockquote class=\"q\">\r\n  \"Hi\" \\ there\n</blockquote>","created":"C"})");
}

// Gives a test its own folder under /tmp and removes it afterwards. dir_ is only a path two levels
// down that is not created here, so a test can start with the folder missing or block it with a
// file.
class ListFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
    char tmpl[] = "/tmp/ovra-lists-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    dir_ = root_ + "/data/com.ovraoffice.deck";
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    // With the error code, a missing folder gives an empty list instead of an exception.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir_, ec)) out.push_back(e.path().filename());
    // Directory order is unspecified; sorting lets the tests compare by index.
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string root_;
  std::string dir_;
};

TEST_F(ListFiles, MissingOrDamagedFilesReadAsEmpty) {
  EXPECT_TRUE(load_recent_files(dir_).empty());
  ASSERT_TRUE(std::filesystem::create_directories(dir_));
  // load_recent_files does not report a failed read: empty text, the wrong shape, trailing text
  // and a record without last_opened all give an empty list, just as a missing file does.
  for (const char* text : {"", "{}", "[] trailing", "[{\"path\":\"p\",\"title\":\"t\"}]", "\xEF\xBB\xBF[]"}) {
    ASSERT_TRUE(write_whole_file(dir_ + "/recent_files.json", text).ok());
    EXPECT_TRUE(load_recent_files(dir_).empty()) << text;
  }
}

TEST_F(ListFiles, WriteCreatesTheFolderAndReplacesTheFileWhole) {
  ASSERT_TRUE(store_recent_files(dir_, {kTalk}).ok());
  auto text = read_whole_file(dir_ + "/recent_files.json");
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, recent_entries_file_text({kTalk}));
  auto loaded = load_recent_files(dir_);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].last_opened, kTalk.last_opened);

  ASSERT_TRUE(store_recent_files(dir_, {}).ok());
  EXPECT_EQ(*read_whole_file(dir_ + "/recent_files.json"), "[]");
  // A readable list is simply replaced, and no temporary file stays behind.
  EXPECT_EQ(names(), std::vector<std::string>{"recent_files.json"});
}

TEST_F(ListFiles, AnUnreadableListIsKeptAsideBeforeTheNextWrite) {
  ASSERT_TRUE(std::filesystem::create_directories(dir_));
  // The first entry is good, but the second lacks name, html and created, so the whole text counts
  // as unreadable.
  const std::string damaged = R"([{"id":"a","name":"Mine","html":"<p>1</p>","created":"C"},{"id":"b"}])";
  ASSERT_TRUE(write_whole_file(dir_ + "/user_templates.json", damaged).ok());
  EXPECT_TRUE(load_user_templates(dir_).empty());

  const UserTemplate fresh{"c", "New", "<p>2</p>", "D"};
  ASSERT_TRUE(store_user_templates(dir_, {fresh}).ok());
  const std::string prefix = "user_templates.json.unreadable-";
  auto files = names();
  // The plain name sorts before its longer variant, so index 0 is the new file and index 1 the
  // damaged one, kept byte for byte.
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], "user_templates.json");
  ASSERT_EQ(files[1].rfind(prefix, 0), 0u) << files[1];
  EXPECT_EQ(files[1], prefix + "1");
  EXPECT_EQ(*read_whole_file(dir_ + "/" + files[1]), damaged);
  EXPECT_EQ(load_user_templates(dir_).size(), 1u);

  // Another damaged file is kept under a name of its own; the first kept
  // file is untouched.
  ASSERT_TRUE(write_whole_file(dir_ + "/user_templates.json", "{").ok());
  // Suffix 1 is taken, so this copy gets 2. Storing an empty list sets the damaged file aside just
  // as storing a full one does.
  ASSERT_TRUE(store_user_templates(dir_, {}).ok());
  files = names();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(*read_whole_file(dir_ + "/" + prefix + "1"), damaged);
  EXPECT_EQ(*read_whole_file(dir_ + "/" + prefix + "2"), "{");
  EXPECT_EQ(*read_whole_file(dir_ + "/user_templates.json"), "[]");
}

TEST_F(ListFiles, WriteFailuresAreSentences) {
  // A plain file where a parent folder is needed makes creating dir_ fail with ENOTDIR, which is
  // 20 on Linux.
  ASSERT_TRUE(write_whole_file(root_ + "/data", "a file where the folder should be").ok());
  auto r = store_recent_files(dir_, {kTalk});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Failed to create app data dir: Not a directory (os error 20)");

  // A folder no file can be created in, even by the superuser.
  auto t = store_user_templates("/proc/self", {});
  ASSERT_FALSE(t.ok());
  // Only the start is compared, since the system's part of the sentence can differ.
  EXPECT_EQ(t.error().rfind("Failed to write templates: ", 0), 0u) << t.error();
}

TEST(ListFilesFolder, DataFolderFollowsTheXdgRule) {
  // Copied into strings, because setenv may invalidate what getenv returned.
  std::string old_xdg = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
  std::string old_home = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", "/home/ana", 1);
  setenv("XDG_DATA_HOME", "/x/share", 1);
  EXPECT_EQ(*app_data_dir(), "/x/share/com.ovraoffice.deck");
  setenv("XDG_DATA_HOME", "relative/share", 1);  // only absolute paths count
  EXPECT_EQ(*app_data_dir(), "/home/ana/.local/share/com.ovraoffice.deck");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(*app_data_dir(), "/home/ana/.local/share/com.ovraoffice.deck");
  if (old_xdg.empty()) unsetenv("XDG_DATA_HOME"); else setenv("XDG_DATA_HOME", old_xdg.c_str(), 1);
  if (old_home.empty()) unsetenv("HOME"); else setenv("HOME", old_home.c_str(), 1);
}

}  // namespace
