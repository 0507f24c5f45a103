/*
 * Compares the show settings reply with its exact JSON text, so key order and number format count
 * too. Table rows pass manifest text through read_manifest and hand the result to
 * show_setup_reply, where a null pointer means no open deck. The last test puts a manifest into
 * the locked state and checks that get_show_setup answers from it.
 */
#include "ovra/show_setup.h"

#include <gtest/gtest.h>

#include "ovra/manifest.h"

using namespace ovra;

namespace {

TEST(ShowSetupReply, OneRecordOfEverythingThatDecidesWhenASlideLeaves) {
  struct Case {
    const char* why;
    const char* manifest;  // null: no deck open
    const char* reply;
  };
  // Durations and advances hold one entry per slide, null where nothing is set, while hidden lists
  // only positions. In the last row B and C are hidden, giving [1,2], and whole seconds come back
  // as decimals, 12 as 12.0.
  const Case cases[] = {
      {"no deck open", nullptr,
       R"({"loop_show":false,"advance":"manual","hidden":[],"durations":[],"advances":[],"default_seconds":null})"},
      {"a deck with no show record and plain slides",
       R"({"title":"T","slides":[{"file":"a.html","title":"A"},{"file":"b.html","title":"B"}]})",
       R"({"loop_show":false,"advance":"manual","hidden":[],"durations":[null,null],"advances":[null,null],"default_seconds":null})"},
      {"a show record without an advance",
       R"({"title":"T","show":{"loop_show":true},"slides":[{"file":"a.html","title":"A"}]})",
       R"({"loop_show":true,"advance":"manual","hidden":[],"durations":[null],"advances":[null],"default_seconds":null})"},
      {"hidden slides, rehearsed times, authored advances with a key of their own, a default dwell",
       R"({"title":"T","show":{"loop_show":false,"advance":"timed","advance_seconds":8},"slides":[)"
       R"({"file":"a.html","title":"A","duration_seconds":3.5},{"file":"b.html","title":"B","hidden":true},)"
       R"({"file":"c.html","title":"C","hidden":true,"advance":{"seconds":12,"mode":"at","x":1}},)"
       R"({"file":"d.html","title":"D","advance":{"mode":"after","seconds":2.25}}]})",
       R"({"loop_show":false,"advance":"timed","hidden":[1,2],"durations":[3.5,null,null,null],)"
       R"("advances":[null,null,{"mode":"at","seconds":12.0,"x":1},{"mode":"after","seconds":2.25}],"default_seconds":8.0})"},
  };
  for (const Case& c : cases) {
    if (!c.manifest) {
      EXPECT_EQ(show_setup_reply(nullptr), c.reply) << c.why;
      continue;
    }
    auto manifest = read_manifest(c.manifest);
    ASSERT_TRUE(manifest.ok()) << c.why << ": " << manifest.error();
    EXPECT_EQ(show_setup_reply(&*manifest), c.reply) << c.why;
  }
}

TEST(GetShowSetup, AnswersTheDeckThatIsOpen) {
  AppStateLock state;
  auto empty = get_show_setup(state);
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->text, show_setup_reply(nullptr));
  {
    // The block ends this guard before get_show_setup reads the same state again.
    auto g = state.lock();
    auto manifest = read_manifest(R"({"title":"T","slides":[{"file":"a.html","title":"A","hidden":true}]})");
    ASSERT_TRUE(manifest.ok());
    (*g)->manifest = std::move(*manifest);
  }
  auto open = get_show_setup(state);
  ASSERT_TRUE(open.ok());
  EXPECT_NE(open->text.find(R"("hidden":[0])"), std::string::npos) << open->text;
}

}  // namespace
