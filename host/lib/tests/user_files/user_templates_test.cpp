// The user's templates and the catalogue copy, by command name, against a
// data folder of the test's own.
#include "ovra/user_templates.h"

#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "deck_fixtures.h"
#include "deck_host.h"
#include "temp_home.h"

namespace {

using namespace ovra;
using namespace ovra::testing;

// Members are constructed in the order written and destroyed in reverse, so the temporary home is
// in place before the host starts and outlives it. Keep home first.
struct Templates : ::testing::Test {
  TempHome home;
  DeckHost h;

  std::string data_dir() const { return home.dir + "/data/com.ovraoffice.deck"; }
  std::string templates_file() const { return data_dir() + "/user_templates.json"; }
  std::string catalogue_file() const { return data_dir() + "/platform_templates.json"; }

  // Goes through the command by name, as a page would. Both values pass through json_quoted, so
  // quotes and line breaks in the markup survive the trip. The raw answer comes back: the made
  // template as JSON, or text starting with "reject: ".
  std::string save(const std::string& name, const std::string& html) {
    return h.call("save_user_template", R"({"name":)" + json_quoted(name) + R"(,"html":)" + json_quoted(html) + "}");
  }
  // Reads the file itself rather than asking the list command, so it checks what reached the disk.
  // The result is dereferenced unchecked, so call it only where the file should read.
  std::vector<UserTemplate> stored() { return *read_user_templates(file_bytes(templates_file())); }
};

TEST_F(Templates, MarkupThatPointsIntoTheDecksImagesIsRefused) {
  const std::string refused = std::string("reject: ") + kTemplateImagesRefused;
  struct Case {
    std::string html;
    bool accepted;
  };
  // The refused rows reach images/ from a quoted, single-quoted or bare attribute, from url() and
  // from a plain parenthesis, with or without "./". Three of the accepted rows look similar but
  // have the folder name inside a longer path, inside a web address or in capitals.
  const Case cases[] = {
      {R"(<img src="images/photo.png">)", false},
      {R"(<img src='images/photo.png'>)", false},
      {R"(<img src=images/photo.png>)", false},
      {R"(<img src="./images/photo.png">)", false},
      {R"x(<div style="background:url(images/a.png)">)x", false},
      {R"x(<div style="background:url('images/a.png')">)x", false},
      {"<style>.a{background:url(\"images/a.png\")}</style>", false},
      {"<style>.a{background:url(./images/a.png)}</style>", false},
      {"<style>.a{background-image: image-set( (images/a.png) )}</style>", false},
      {R"(<img src="data:image/png;base64,iVBORw0KGgo=">)", true},
      {R"(<img src="/myimages/x.png">)", true},
      {R"(<img src="IMAGES/x.png">)", true},
      {R"(<img src="https://example.org/images/x.png">)", true},
  };
  // An accepted row only has to avoid this one message here; the count below then proves that it
  // was really stored.
  for (const Case& c : cases) EXPECT_EQ(save("T", c.html) == refused, !c.accepted) << c.html;
  // The four accepted rows share the name "T", so this also shows that a repeated name does not
  // replace the earlier template.
  EXPECT_EQ(stored().size(), 4u);
}

TEST_F(Templates, NamesAreTrimmedAndNeverEmpty) {
  struct Case {
    std::string name;
    std::string stored;  // "" when refused
  };
  // The third name is a tab, a three-byte Unicode em space and a line feed, so trimming must know
  // more than ASCII white space.
  const Case cases[] = {
      {"   ", ""},
      {"", ""},
      {"\t\xE2\x80\x83\n", ""},
      {"  Title slide \t", "Title slide"},
  };
  for (const Case& c : cases) {
    std::string answer = save(c.name, "<p>x</p>");
    if (c.stored.empty()) {
      EXPECT_EQ(answer, "reject: Template name cannot be empty") << c.name;
    } else {
      auto made = json::from_text<UserTemplate>(answer);
      ASSERT_TRUE(made.ok()) << answer;
      EXPECT_EQ(made->name, c.stored);
    }
  }
  EXPECT_EQ(stored().size(), 1u);
}

TEST_F(Templates, StoredWithoutTheGeneratedBlocks) {
  const std::string slide =
      "<!DOCTYPE html><html><head><style>\n"
      "/* === OVRADECK THEME === */\n:root { --od-accent: #c23049; }\n/* === END THEME === */\n"
      "/* === OVRADECK GLOBAL CSS === */\nh1 { margin: 0 }\n/* === END GLOBAL CSS === */\n"
      "/* === OVRADECK EFFECTS === */\n.fade {}\n/* === END EFFECTS === */\n"
      "h1 { color: var(--od-accent); }\n"
      "/* === OVRADECK SIZE === */\nhtml { width: 1920px }\n/* === END SIZE === */\n"
      "</style></head><body><h1>Hi</h1>\n"
      "<!-- === OVRADECK FIELDS === -->\n<footer>3</footer>\n<!-- === END FIELDS === -->\n"
      "<!-- === OVRADECK MODEL VIEWER === -->\n<script src=\"viewer/m.js\"></script>\n"
      "<!-- === END MODEL VIEWER === -->\n"
      "</body></html>";
  // Every line break outside the blocks in the slide touches a block, and all of them go with the
  // blocks. What stays is the slide's own rule and heading, joined up.
  const std::string own = "<!DOCTYPE html><html><head><style>h1 { color: var(--od-accent); }</style></head>"
                          "<body><h1>Hi</h1></body></html>";
  // The theme block opens but never closes. It must be stored unchanged, since cutting from an
  // opening marker to the end would lose the rest of the slide.
  const std::string unfinished = "<style>a{}\n/* === OVRADECK THEME === */\n:root {}\n</style>";
  struct Case {
    std::string html;
    std::string stored;
  };
  const Case cases[] = {
      {slide, own},
      {unfinished, unfinished},
      {"<p>plain</p>", "<p>plain</p>"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(save("T", c.html).starts_with("reject"));
    // Templates are listed newest first, so front() is the one just saved although earlier rows
    // are still in the file.
    EXPECT_EQ(stored().front().html, c.stored);
  }
}

TEST_F(Templates, TheSameNameTwiceGivesTwoNewestFirst) {
  auto first = json::from_text<UserTemplate>(save("Mine", "<p>1</p>"));
  auto second = json::from_text<UserTemplate>(save("Mine", "<p>2</p>"));
  ASSERT_TRUE(first.ok() && second.ok());
  // Deleting goes by id, so two templates of one name must still differ here.
  EXPECT_NE(first->id, second->id);
  const std::regex id("[a-z0-9]{8}");
  // The fraction of a second may be absent or have exactly three, six or nine digits, and UTC is
  // written as +00:00, not Z.
  const std::regex time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)");
  for (const auto& t : {*first, *second}) {
    EXPECT_TRUE(std::regex_match(t.id, id)) << t.id;
    EXPECT_TRUE(std::regex_match(t.created, time)) << t.created;
  }
  EXPECT_EQ(h.call("list_user_templates"), write_user_templates_json({*second, *first}));
}

TEST_F(Templates, DeleteByIdOrSayThereIsNone) {
  auto kept = json::from_text<UserTemplate>(save("Kept", "<p>k</p>"));
  auto gone = json::from_text<UserTemplate>(save("Gone", "<p>g</p>"));
  ASSERT_TRUE(kept.ok() && gone.ok());

  // A file replaced by renaming a new one over it shows another inode number, which is what the
  // two stat calls compare.
  struct stat before {}, after {};
  ::stat(templates_file().c_str(), &before);
  EXPECT_EQ(h.call("delete_user_template", R"({"id":"zz"})"), "reject: No template with id zz");
  // Seven of the id's eight characters: a prefix must not match.
  EXPECT_EQ(h.call("delete_user_template", R"({"id":)" + json_quoted(gone->id.substr(0, 7)) + "}"),
            "reject: No template with id " + gone->id.substr(0, 7));
  ::stat(templates_file().c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino);  // the file was not written again

  EXPECT_EQ(h.call("delete_user_template", R"({"id":)" + json_quoted(gone->id) + "}"), "null");
  EXPECT_EQ(h.call("list_user_templates"), write_user_templates_json({*kept}));
}

TEST_F(Templates, ADamagedFileListsAsNoneAndIsKeptAsideByTheNextSave) {
  // Valid JSON, but the record has no creation time, so it is the shape and not the syntax that
  // fails to read.
  put_file(templates_file(), R"([{"id":"a","name":"n","html":"h"}])");
  EXPECT_EQ(h.call("list_user_templates"), "[]");
  ASSERT_FALSE(save("New", "<p/>").starts_with("reject"));
  EXPECT_EQ(stored().size(), 1u);
  // The new file's name is a prefix of the name given to the one put aside, so in sorted order the
  // kept file comes second.
  auto names = names_in(data_dir());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(names[1].starts_with("user_templates.json.unreadable-")) << names[1];
}

TEST_F(Templates, TheCatalogueIsKeptByteForByteOnceItReads) {
  // The leading space, the inner spacing, the two-byte letter and the final line feed would not
  // all survive parsing and writing out again.
  const std::string catalogue = " {\"templates\": [ {\"name\":\"Caf\xC3\xA9\"} ] }\n";
  struct Case {
    std::string payload;
    std::string answer;
  };
  // Columns count from 1: in "[] x" the stray character is the fourth. Nesting of 127 is accepted,
  // and the 128th opening bracket is the one refused, hence column 128.
  const Case cases[] = {
      {"[]", "null"},
      {catalogue, "null"},
      {"[] x", "reject: That is not a template catalogue: trailing characters at line 1 column 4"},
      {"", "reject: That is not a template catalogue: EOF while parsing a value at line 1 column 0"},
      {"{\"a\":", "reject: That is not a template catalogue: EOF while parsing a value at line 1 column 5"},
      {std::string(127, '[') + std::string(127, ']'), "null"},
      {std::string(128, '[') + std::string(128, ']'),
       "reject: That is not a template catalogue: recursion limit exceeded at line 1 column 128"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(h.call("cache_platform_templates", R"({"payload":)" + json_quoted(c.payload) + "}"), c.answer)
        << c.payload.substr(0, 20);
    if (c.answer == "null") {
      EXPECT_EQ(file_bytes(catalogue_file()), c.payload);
      // The answer is the kept text as one JSON string, not the catalogue as a JSON value.
      EXPECT_EQ(h.call("cached_platform_templates"), json_quoted(c.payload));
    }
  }
  // A refused payload never replaces the kept one.
  EXPECT_EQ(file_bytes(catalogue_file()), std::string(127, '[') + std::string(127, ']'));
  // Neither temporary files nor copies put aside may remain after the accepted and refused rows.
  EXPECT_EQ(names_in(data_dir()), std::vector<std::string>{"platform_templates.json"});
}

TEST_F(Templates, NoReadableCatalogueIsNull) {
  EXPECT_EQ(h.call("cached_platform_templates"), "null");
  // The last text is a quoted string holding a byte that is not valid UTF-8; the others are cut
  // short, followed by extra text, or empty.
  for (const std::string text : {"[", "[] x", "", "\"\xff\""}) {
    put_file(catalogue_file(), text);
    EXPECT_EQ(h.call("cached_platform_templates"), "null") << text;
  }
}

TEST_F(Templates, WriteFailuresAreTheAnswer) {
  // A plain file in the folder's place makes creating it fail even for root, whom permission bits
  // would not stop.
  put_file(data_dir(), "a file where the folder goes");
  const std::string no_folder = "reject: Failed to create app data dir: Not a directory (os error 20)";
  EXPECT_EQ(save("T", "<p/>"), no_folder);
  EXPECT_EQ(h.call("cache_platform_templates", R"({"payload":"[]"})"), no_folder);
  // Reading commands do not report the broken folder; they answer as if nothing had been stored.
  EXPECT_EQ(h.call("list_user_templates"), "[]");
  EXPECT_EQ(h.call("cached_platform_templates"), "null");

  // HOME is the fallback for XDG_DATA_HOME, so both must go before the folder's path itself cannot
  // be worked out.
  home.env.set("XDG_DATA_HOME", std::nullopt);
  home.env.set("HOME", std::nullopt);
  EXPECT_EQ(h.call("cache_platform_templates", R"({"payload":"[]"})"),
            "reject: Failed to resolve app data dir: HOME is not set to an absolute folder");
  EXPECT_EQ(save("T", "<p/>"), "reject: Failed to resolve app data dir: HOME is not set to an absolute folder");
}

}  // namespace
