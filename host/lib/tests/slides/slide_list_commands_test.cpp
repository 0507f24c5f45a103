// Adding, deleting, duplicating, reordering, hiding and sectioning slides,
// comments and facilitator slides, as the page calls them, on folder and
// package decks.
#include "ovra/slide_list_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "ovra/deck_change.h"
#include "ovra/files.h"
#include "ovra/slide_blocks.h"
#include "ovra/unicode_space.h"
#include "slide_decks.h"

using namespace ovra;
using namespace ovra::testing;

namespace {

// Tests that loop over this hold both ways of storing a deck to the same results.
const Store kStores[] = {Store::folder, Store::package};

const std::string kSlide = "<html><head><style>p{}</style></head><body><p>x</p></body></html>";

// deck_keys is pasted in front of "slides", so a value that isn't empty must end with a comma. The
// entries carry no "index" key, which listed relies on.
std::string deck_of(const std::vector<std::string>& entries, const std::string& deck_keys = "") {
  std::string out = R"({"title":"T",)" + deck_keys + R"("slides":[)";
  for (size_t i = 0; i < entries.size(); ++i) out += (i ? "," : "") + entries[i];
  return out + "]}";
}

// Nothing is escaped here: a title with quotes must arrive already escaped for JSON, and more must
// begin with a comma because it follows the title directly.
std::string entry(const std::string& file, const std::string& title, const std::string& more = "") {
  return R"({"file":")" + file + R"(","title":")" + title + "\"" + more + "}";
}

// Every named file gets the same text. A test leaves a name out of this list when it wants an
// entry whose file is missing.
std::vector<ZipEntry> slide_files(const std::vector<std::string>& names, const std::string& text = kSlide) {
  std::vector<ZipEntry> out;
  for (const std::string& n : names) out.push_back({n, text});
  return out;
}

// Each slide's title, file and index, as manifest.json now holds them.
std::vector<std::string> listed(const SlideDeck& deck) {
  std::vector<std::string> out;
  const json::Value m = deck.manifest();
  for (size_t i = 0; i < m["slides"].size(); ++i) {
    const json::Value& e = m["slides"][i];
    // The default of -1 matches no position, so an entry that was never given an index fails here
    // as well as one with a stale index after a move.
    EXPECT_EQ(e.value("index", -1), static_cast<int>(i)) << e;
    out.push_back(e["title"].get<std::string>());
  }
  return out;
}

// ---- Adding and deleting ---------------------------------------------------------

TEST(AddSlide, PlacesNamesAndStylesTheNewSlide) {
  // Ends with a comma, as deck_of needs. Theme, global CSS, size and fields are all set so that
  // the new slide should receive a block for each of them.
  const std::string settings =
      R"("theme":{"background":"#000000"},"global_css":"global.css","fields":{"show_slide_number":true},)"
      R"("slide_size":{"mode":"fixed","width":4,"height":3,"css":"s{}"},)";
  struct Case {
    int after;
    uint64_t answer;
    std::vector<std::string> titles;
  };
  // The new slide goes after the given index, so -1 puts it first and the answer is its own index.
  // An index past the end is cut back to the end: 99 on two slides gives 2.
  const Case cases[] = {{-1, 0, {"New", "A", "B"}}, {0, 1, {"A", "New", "B"}}, {1, 2, {"A", "B", "New"}},
                        {99, 2, {"A", "B", "New"}}};
  for (Store kind : kStores) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(store_name(kind)) + " after " + std::to_string(c.after));
      std::vector<ZipEntry> files = slide_files({"a.html", "b.html"});
      files.push_back({"global.css", "g{}"});
      SlideDeck deck(kind, deck_of({entry("a.html", "A"), entry("b.html", "B")}, settings), files);
      DeckCommandHost h;
      h.open(deck.path);
      // The model named here is not among the deck's files, and the page is expected to be stored
      // without a viewer block.
      const std::string html = "<html><head><style>p{}</style></head><body><i data-od-model=\"models/m.glb\"></i></body></html>";
      ASSERT_EQ(h.call("add_slide", "{\"afterIndex\":" + std::to_string(c.after) + ",\"html\":" + json_quoted(html) +
                                        ",\"title\":\"New\"}"),
                std::to_string(c.answer));
      EXPECT_EQ(listed(deck), c.titles);
      const json::Value e = deck.manifest()["slides"][c.answer];
      // The call passes no transition, so "fade" is what a new slide gets by default.
      EXPECT_EQ(e["transition"], "fade");
      const std::string file = e["file"].get<std::string>();
      // File names are generated, so only their form can be checked: eight lower-case letters or
      // digits and the extension.
      EXPECT_TRUE(std::regex_match(file, std::regex("^[a-z0-9]{8}\\.html$"))) << file;
      const std::string text = deck.stored(file);
      for (std::string_view marker : {blocks::kThemeStart, blocks::kGlobalCssStart, blocks::kSizeStart, blocks::kFieldsStart}) {
        EXPECT_NE(text.find(marker), std::string::npos) << marker;
      }
      // The effects block must not appear, as this deck sets no effects.
      for (std::string_view marker : {blocks::kEffectsStart, blocks::kModelViewerStart}) {
        EXPECT_EQ(text.find(marker), std::string::npos) << marker;
      }
      // Adding a slide changes the total, and for later slides the number, so the files of the old
      // slides must be rewritten too. With three slides the first reads "1 / 3" even if it didn't
      // move.
      for (size_t i = 0; i < 3; ++i) {
        const std::string f = deck.manifest()["slides"][i]["file"].get<std::string>();
        EXPECT_NE(deck.stored(f).find(">" + std::to_string(i + 1) + " / 3<"), std::string::npos) << f;
      }
    }
  }
}

// Without deck settings there is nothing to inject, so the given HTML must be stored byte for
// byte.
TEST(AddSlide, NoFieldsNoFieldsBlock) {
  SlideDeck deck(Store::folder, deck_of({entry("a.html", "A")}), slide_files({"a.html"}));
  DeckCommandHost h;
  h.open(deck.path);
  ASSERT_EQ(h.call("add_slide", R"({"afterIndex":0,"html":"<body></body>","title":"N"})"), "1");
  EXPECT_EQ(deck.stored(deck.manifest()["slides"][1]["file"].get<std::string>()), "<body></body>");
}

TEST(DeleteSlide, RefusalsComeInTheirOrder) {
  for (Store kind : kStores) {
    SlideDeck one(kind, deck_of({entry("a.html", "A")}), slide_files({"a.html"}));
    SlideDeck two(kind, deck_of({entry("a.html", "A"), entry("b.html", "B")}), slide_files({"a.html", "b.html"}));
    DeckCommandHost h1, h2, none;
    h1.open(one.path);
    h2.open(two.path);
    const auto before = one.disk();
    // Index 5 is out of range as well, but the deck has a single slide and that refusal comes
    // first. Swapping the two checks would change the message the page shows.
    for (const char* index : {"0", "5"}) {
      EXPECT_EQ(h1.call("delete_slide", std::string("{\"index\":") + index + "}"), "reject: Cannot delete the last slide");
    }
    EXPECT_EQ(one.disk(), before);
    EXPECT_EQ(h2.call("delete_slide", R"({"index":5})"), "reject: Slide index 5 out of range");
    EXPECT_EQ(none.call("delete_slide", R"({"index":0})"), "reject: No presentation loaded");
  }
}

TEST(DeleteSlide, FilesLinksAndWhatTheDeckStillUses) {
  // The second link's id starts with the id of the slide to be deleted, so a match on a prefix
  // would wrongly unlink it. The third link is an action that names no slide.
  const std::string linking =
      "<body><a class=\"c\" data-od-action=\"slide:gone1234\" data-od-action-tip=\"t\">x</a>"
      "<a data-od-action=\"slide:gone12345\">y</a><a data-od-action=\"next\">z</a></body>";
  for (Store kind : kStores) {
    SCOPED_TRACE(store_name(kind));
    // The third test slide after A and B names manifest.json as its file, and the last shares
    // a.html with the first. Deleting either file along with its entry would damage the deck.
    SlideDeck deck(kind,
                   deck_of({entry("a.html", "A"), entry("b.html", "B", R"(,"id":"gone1234","facilitator":"f.html")"),
                            entry("c.html", "C"), entry("manifest.json", "M"), entry("a.html", "Twin")}),
                   {{"a.html", linking}, {"c.html", kSlide}, {"f.html", "F"}});
    DeckCommandHost h;
    h.open(deck.path);
    // b.html is missing already: the delete still succeeds.
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(h.call("delete_slide", R"({"index":1})"), "null");
    // A slide file that is already gone is no cause for a warning either, since the delete has
    // reached the state it wanted.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The facilitator page belongs to the deleted slide alone, so its file goes with it.
    EXPECT_EQ(deck.stored("f.html"), "absent");
    const std::string a = deck.stored("a.html");
    // Both the action and its tip are removed from the link to the deleted slide, while its class,
    // its text and the other two links stay.
    EXPECT_NE(a.find("<a class=\"c\">x</a><a data-od-action=\"slide:gone12345\">y</a><a data-od-action=\"next\">z</a>"),
              std::string::npos)
        << a;
    EXPECT_EQ(listed(deck), (std::vector<std::string>{"A", "C", "M", "Twin"}));

    // An entry naming manifest.json, or a file another entry names, keeps it.
    ::testing::internal::CaptureStderr();
    // The list is now A, C, M, Twin, so index 2 is M. Once that is gone, index 2 is Twin, and the
    // same call deletes it.
    ASSERT_EQ(h.call("delete_slide", R"({"index":2})"), "null");
    ASSERT_EQ(h.call("delete_slide", R"({"index":2})"), "null");
    std::string warned = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(warned.find("[ovradeck:warn] failed to delete slide file manifest.json: the deck still uses it\n"),
              std::string::npos)
        << warned;
    EXPECT_NE(warned.find("[ovradeck:warn] failed to delete slide file a.html: the deck still uses it\n"),
              std::string::npos)
        << warned;
    EXPECT_EQ(listed(deck), (std::vector<std::string>{"A", "C"}));
    // The first slide still shows a.html, so the file must outlive its twin's entry.
    EXPECT_NE(deck.stored("a.html"), "absent");
  }
}

// Links name a slide by its id, so a slide without one can't be a link's target and there is no
// reason to search the other pages.
TEST(DeleteSlide, WithoutAnIdNoOtherSlideIsRead) {
  // c.html is missing: reading it would fail the command.
  SlideDeck deck(Store::folder, deck_of({entry("a.html", "A"), entry("b.html", "B"), entry("c.html", "C")}),
                 slide_files({"a.html", "b.html"}));
  DeckCommandHost h;
  h.open(deck.path);
  ASSERT_EQ(h.call("delete_slide", R"({"index":0})"), "null");
  EXPECT_EQ(deck.stored("a.html"), "absent");
  EXPECT_EQ(listed(deck), (std::vector<std::string>{"B", "C"}));
}

// ---- Duplicating, reordering, hiding, sectioning ---------------------------------

TEST(DuplicateSlide, TheCopyAndWhatItLeavesOut) {
  for (Store kind : kStores) {
    SCOPED_TRACE(store_name(kind));
    // Slide B carries a value for each key the copy is expected to keep or drop, so a key that is
    // wrongly copied shows up.
    SlideDeck deck(kind,
                   deck_of({entry("a.html", "A"),
                            entry("b.html", "B",
                                  R"(,"id":"bbbbbbbb","section":"S","hidden":true,"notes":"N","facilitator":"f.html",)"
                                  R"("cue_seconds":3,"comments":[{"id":"c1","author":"x","text":"t","created":"c","resolved":false}],)"
                                  R"("pptxTransition":"p:push")")},
                           R"("fields":{"show_slide_number":true},)"),
                   {{"a.html", kSlide}, {"b.html", "<body>b</body>"}, {"f.html", "F"}});
    DeckCommandHost h;
    h.open(deck.path);
    // A copy goes directly after its source, so both calls answer 2 and the second copy pushes the
    // first one to index 3. The title gets the same suffix both times, without a counter.
    ASSERT_EQ(h.call("duplicate_slide", R"({"index":1})"), "2");
    ASSERT_EQ(h.call("duplicate_slide", R"({"index":1})"), "2");
    EXPECT_EQ(listed(deck), (std::vector<std::string>{"A", "B", "B (copy)", "B (copy)"}));
    const json::Value copy = deck.manifest()["slides"][2];
    EXPECT_EQ(copy["hidden"], true);
    EXPECT_EQ(copy["notes"], "N");
    EXPECT_EQ(copy["pptxTransition"], "p:push");
    // The id must stay unique for links to work, and the copy must not share the facilitator file,
    // which is deleted with its slide. The section, cue and comments stay with the original.
    for (const char* key : {"id", "section", "facilitator", "cue_seconds", "comments"}) {
      EXPECT_FALSE(copy.contains(key)) << key;
    }
    const std::string f2 = copy["file"].get<std::string>();
    const std::string f3 = deck.manifest()["slides"][3]["file"].get<std::string>();
    EXPECT_NE(f2, f3);
    // The older copy was third of three and is now fourth of four, so its stored number has to be
    // refreshed when the second copy is inserted.
    EXPECT_NE(deck.stored(f2).find(">3 / 4<"), std::string::npos);
    EXPECT_NE(deck.stored(f3).find(">4 / 4<"), std::string::npos);
    EXPECT_EQ(deck.manifest()["slides"][1]["section"], "S");
  }
}

TEST(ReorderSlides, OrdersRefusedBeforeAnythingChanges) {
  // A package deck is a single file, so comparing the bytes of that file covers the whole deck.
  SlideDeck deck(Store::package, deck_of({entry("a.html", "A"), entry("b.html", "B")}), slide_files({"a.html", "b.html"}));
  DeckCommandHost h;
  h.open(deck.path);
  const std::string before = file_bytes(deck.path);
  // The state in memory is kept as well, because a refused order could leave the disk alone and
  // still have moved the slides of the open deck.
  const auto memory = in_memory(h.state);
  struct Case {
    const char* order;
    const char* answer;
  };
  // The length is checked first, then the range, then repeats: [9,9,9] is refused for its length
  // and [5,5] for its range, although both also repeat an index. A negative index fails earlier,
  // while the arguments are read.
  const Case cases[] = {
      {"[0]", "reject: New order length doesn't match slide count"},
      {"[9,9,9]", "reject: New order length doesn't match slide count"},
      {"[0,5]", "reject: Invalid index 5 in new_order"},
      {"[5,5]", "reject: Invalid index 5 in new_order"},
      {"[0,0]", "reject: Index 0 appears twice in new_order"},
      {"[1,1]", "reject: Index 1 appears twice in new_order"},
      {"[0,-1]", "reject: invalid args `newOrder` for command `reorder_slides`: "},
  };
  for (const Case& c : cases) {
    std::string reply = h.call("reorder_slides", std::string("{\"newOrder\":") + c.order + "}");
    // Only the start of the reply is compared, because the refusal for -1 goes on with a parser
    // message that the table leaves open.
    EXPECT_EQ(reply.substr(0, std::string(c.answer).size()), c.answer) << c.order;
  }
  EXPECT_EQ(file_bytes(deck.path), before);
  EXPECT_EQ(in_memory(h.state), memory);
}

TEST(ReorderSlides, MovesEntriesAndRefreshesNumbers) {
  for (Store kind : kStores) {
    SCOPED_TRACE(store_name(kind));
    SlideDeck deck(kind, deck_of({entry("a.html", "A"), entry("b.html", "B"), entry("c.html", "C")},
                                 R"("fields":{"show_slide_number":true,"skip_first_slide":true},)"),
                   slide_files({"a.html", "b.html", "c.html"}));
    DeckCommandHost h;
    h.open(deck.path);
    // An order that changes nothing still refreshes the pages. The decks start without field
    // blocks, so this call is what writes "2 / 3" into b.html, while a.html gets none because the
    // first slide is skipped.
    ASSERT_EQ(h.call("reorder_slides", R"({"newOrder":[0,1,2]})"), "null");
    EXPECT_EQ(deck.stored("a.html").find(blocks::kFieldsStart), std::string::npos);
    EXPECT_NE(deck.stored("b.html").find(">2 / 3<"), std::string::npos);
    // The list gives old indexes in their new order: [2,0,1] puts old slide 2 first, then 0, then
    // 1, which makes A, B, C into C, A, B.
    ASSERT_EQ(h.call("reorder_slides", R"({"newOrder":[2,0,1]})"), "null");
    EXPECT_EQ(listed(deck), (std::vector<std::string>{"C", "A", "B"}));
    // c.html was numbered as the third slide before and is now the first, so its block must be
    // taken out and not merely left unrefreshed.
    EXPECT_EQ(deck.stored("c.html").find(blocks::kFieldsStart), std::string::npos);
    EXPECT_NE(deck.stored("a.html").find(">2 / 3<"), std::string::npos);
    EXPECT_NE(deck.stored("b.html").find(">3 / 3<"), std::string::npos);
  }
}

// The table the page's section rules and the browser stand-in deck are held
// to as well.
TEST(Sections, TheSharedTableThroughDeleteAndReorder) {
  auto table = read_whole_file(std::string(OVRA_SOURCE_DIR) + "/tests/shared/section_cases.json");
  // The test stops here if the table can't be read, since the loops below would otherwise have no
  // value to work on.
  ASSERT_TRUE(table.ok());
  json::Value cases = reply_json(*table);
  auto deck_for = [](const json::Value& sections) {
    // Builds one slide for each item of the list. A null item leaves the "section" key out, while
    // any other value, even a blank string, is written as it is.
    std::vector<std::string> entries;
    std::vector<std::string> names;
    for (size_t i = 0; i < sections.size(); ++i) {
      std::string file = "s" + std::to_string(i) + ".html";
      entries.push_back(entry(file, "S" + std::to_string(i),
                              sections[i].is_null() ? "" : ",\"section\":" + sections[i].dump()));
      names.push_back(file);
    }
    return std::make_pair(deck_of(entries), names);
  };
  auto names_after = [](const SlideDeck& deck) {
    // A missing section and a blank one both become null here, so the table can state what the
    // page shows without fixing how "no section" is stored. A name with text is compared
    // untrimmed.
    json::Value out = json::Value::array();
    const json::Value manifest = deck.manifest();
    for (const json::Value& e : manifest["slides"]) {
      bool named = e.contains("section") && !detail::trim_unicode_space(e["section"].get<std::string>()).empty();
      out.push_back(named ? e["section"] : json::Value());
    }
    return out;
  };
  for (const char* kind : {"delete", "reorder"}) {
    for (const json::Value& c : cases[kind]) {
      SCOPED_TRACE(c["what"].get<std::string>());
      auto [manifest, names] = deck_for(c["sections"]);
      SlideDeck deck(Store::folder, manifest, slide_files(names));
      DeckCommandHost h;
      h.open(deck.path);
      // The two kinds of case carry different keys: a delete gives an "index" and a reorder an
      // "order". Both commands answer null, so the result is read from the manifest.
      std::string reply = std::string(kind) == "delete"
                              ? h.call("delete_slide", "{\"index\":" + c["index"].dump() + "}")
                              : h.call("reorder_slides", "{\"newOrder\":" + c["order"].dump() + "}");
      ASSERT_EQ(reply, "null");
      EXPECT_EQ(names_after(deck), c["after"]);
    }
  }
}

TEST(SetSlideHidden, TheLastShowingSlideStays) {
  struct Case {
    std::string hidden;  // per slide, "1" hidden
    const char* args;
    const char* answer;
  };
  // Hiding is refused when no other slide would be left showing, and that check comes before the
  // range check. With both slides hidden, index 7 gets the first message; with "10", slide 1 still
  // shows, so index 7 is reported as out of range. Hiding an already hidden slide succeeds as long
  // as another one shows.
  const Case cases[] = {
      {"00", R"({"index":0,"hidden":true})", "true"},
      {"01", R"({"index":0,"hidden":true})", "reject: That is the last slide still showing"},
      {"0", R"({"index":0,"hidden":true})", "reject: That is the last slide still showing"},
      {"11", R"({"index":0,"hidden":true})", "reject: That is the last slide still showing"},
      {"11", R"({"index":7,"hidden":true})", "reject: That is the last slide still showing"},
      {"10", R"({"index":7,"hidden":true})", "reject: Slide index 7 out of range"},
      {"10", R"({"index":0,"hidden":true})", "true"},
      {"11", R"({"index":1,"hidden":false})", "false"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> entries;
    std::vector<std::string> names;
    for (size_t i = 0; i < c.hidden.size(); ++i) {
      names.push_back("s" + std::to_string(i) + ".html");
      entries.push_back(entry(names.back(), "S", c.hidden[i] == '1' ? R"(,"hidden":true)" : ""));
    }
    // Every case gets a new deck, so a slide hidden by one case doesn't count in the next.
    SlideDeck deck(Store::folder, deck_of(entries), slide_files(names));
    DeckCommandHost h;
    h.open(deck.path);
    EXPECT_EQ(h.call("set_slide_hidden", c.args), c.answer) << c.hidden << " " << c.args;
  }
}

TEST(SetSlideSection, TrimmedLimitedOrRemoved) {
  SlideDeck deck(Store::folder, deck_of({entry("a.html", "A", R"(,"section":"Old")")}), slide_files({"a.html"}));
  DeckCommandHost h;
  h.open(deck.path);
  // 200 letters of two bytes each make 400 bytes. The name must be accepted, which proves that the
  // limit counts characters and not bytes.
  std::string accented;
  for (int i = 0; i < 200; ++i) accented += "\xC3\xA9";
  struct Case {
    std::string args;
    std::string answer;
  };
  // The cases run in order on one deck. Each removal follows a case that set a name, so it has
  // something to remove, and blank, empty, null and missing names all count as removal. Length is
  // checked before range, as index 9 with 201 letters shows.
  const Case cases[] = {
      {R"({"index":0,"name":"  Intro  "})", "\"Intro\""},
      {R"({"index":0,"name":"  "})", "null"},
      {R"({"index":0,"name":"Back"})", "\"Back\""},
      {R"({"index":0,"name":""})", "null"},
      {R"({"index":0,"name":"X"})", "\"X\""},
      {R"({"index":0,"name":null})", "null"},
      {R"({"index":0})", "null"},
      {"{\"index\":0,\"name\":\"" + std::string(200, 'a') + "\"}", "\"" + std::string(200, 'a') + "\""},
      {"{\"index\":0,\"name\":\"" + accented + "\"}", "\"" + accented + "\""},
      {"{\"index\":0,\"name\":\"" + std::string(201, 'a') + "\"}", "reject: A section name can be at most 200 characters"},
      {"{\"index\":9,\"name\":\"" + std::string(201, 'a') + "\"}", "reject: A section name can be at most 200 characters"},
      {R"({"index":9,"name":"ok"})", "reject: Slide index 9 out of range"},
  };
  for (const Case& c : cases) EXPECT_EQ(h.call("set_slide_section", c.args), c.answer) << c.args.substr(0, 40);
  // The last accepted name is the accented one, and the refusals after it must have left it in
  // place.
  EXPECT_EQ(deck.manifest()["slides"][0]["section"], accented);
}

TEST(EnsureSlideId, MadeOnceAndWrittenOnce) {
  for (Store kind : kStores) {
    SlideDeck deck(kind, deck_of({entry("a.html", "A"), entry("b.html", "B", R"(,"id":"kept")")}),
                   slide_files({"a.html", "b.html"}));
    DeckCommandHost h;
    h.open(deck.path);
    int writes = 0;
    // Called for each write with the name of what is written. Returning no value lets the write go
    // ahead, so the hook only counts here.
    set_deck_write_fault([&](std::string_view) {
      ++writes;
      return std::nullopt;
    });
    std::string first = h.call("ensure_slide_id", R"({"index":0})");
    std::string second = h.call("ensure_slide_id", R"({"index":0})");
    std::string kept = h.call("ensure_slide_id", R"({"index":1})");
    // The hook holds a reference to writes, which ends with this pass of the loop, so it must be
    // cleared before then.
    set_deck_write_fault({});
    EXPECT_TRUE(std::regex_match(first, std::regex("^\"[a-z0-9]{8}\"$"))) << first;
    EXPECT_EQ(second, first);
    // An id that is already there is returned as it is, even though it doesn't have the eight
    // characters of a generated one.
    EXPECT_EQ(kept, "\"kept\"");
    // Three calls were made but only the first had an id to store. That one change is a single
    // write for a folder deck and two for a package; a higher count would mean that the later
    // calls wrote again.
    EXPECT_EQ(writes, kind == Store::folder ? 1 : 2);
    EXPECT_EQ("\"" + deck.manifest()["slides"][0]["id"].get<std::string>() + "\"", first);
  }
}

// ---- Comments -------------------------------------------------------------------

TEST(Comments, ThreadsOneLevelDeep) {
  SlideDeck deck(Store::folder, deck_of({entry("a.html", "A"), entry("b.html", "B")}), slide_files({"a.html", "b.html"}));
  // This host has no deck open. Blank text is refused before the missing deck is noticed, and
  // reading comments answers an empty list in place of an error.
  DeckCommandHost none;
  EXPECT_EQ(none.call("add_comment", R"({"index":0,"author":"x","text":" \n "})"), "reject: A comment needs some text");
  EXPECT_EQ(none.call("add_comment", R"({"index":0,"author":"x","text":"t"})"), "reject: No presentation loaded");
  EXPECT_EQ(none.call("get_comments", R"({"index":0})"), "[]");

  DeckCommandHost h;
  h.open(deck.path);
  EXPECT_EQ(h.call("add_comment", R"({"index":5,"author":"x","text":"t"})"), "reject: Slide index 5 out of range");
  // Adding to a slide that doesn't exist is refused, but reading from it gives an empty list.
  EXPECT_EQ(h.call("get_comments", R"({"index":5})"), "[]");
  // The text is trimmed. A blank author becomes "Unknown", whereas an author with a name keeps its
  // outer spaces, as " Ann " does further down.
  json::Value root = reply_json(h.call("add_comment", R"({"index":0,"author":"  ","text":"  Looks good  "})"));
  ASSERT_TRUE(root.is_object()) << root;
  const std::string rid = root["id"].get<std::string>();
  EXPECT_TRUE(std::regex_match(rid, std::regex("^[a-z0-9]{8}$")));
  EXPECT_EQ(root["author"], "Unknown");
  EXPECT_EQ(root["text"], "Looks good");
  // The time is always written with a +00:00 offset. The fraction may be missing or have 3, 6 or 9
  // digits, so a clock that happens to hit a whole second doesn't fail the test.
  EXPECT_TRUE(std::regex_match(root["created"].get<std::string>(),
                               std::regex(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00$)")));
  EXPECT_FALSE(root.contains("reply_to"));
  const std::string raw = h.call("add_comment", "{\"index\":0,\"author\":\" Ann \",\"text\":\"r1\",\"replyTo\":\"" + rid + "\"}");
  // The raw text is matched so that the order of the keys is held too, which a parsed value
  // wouldn't show.
  EXPECT_TRUE(std::regex_match(raw, std::regex(R"(^\{"id":"[a-z0-9]{8}","author":" Ann ","text":"r1","created":"[^"]+","resolved":false,"reply_to":")" + rid + "\"\\}$")))
      << raw;
  json::Value reply = reply_json(raw);
  // This answers a reply, but its reply_to must be the first comment of the thread. Threads stay
  // one level deep because the target is replaced by that comment.
  json::Value deeper = reply_json(h.call("add_comment", "{\"index\":0,\"author\":\"B\",\"text\":\"r2\",\"replyTo\":\"" +
                                                            reply["id"].get<std::string>() + "\"}"));
  EXPECT_EQ(deeper["reply_to"], rid);
  // An empty, null or missing replyTo each starts a new thread, so the result has no reply_to key
  // at all.
  for (const char* empty : {R"(,"replyTo":"")", R"(,"replyTo":null)", ""}) {
    EXPECT_FALSE(reply_json(h.call("add_comment", std::string(R"({"index":1,"author":"C","text":"new")") + empty + "}"))
                     .contains("reply_to"));
  }
  // The comment exists, but on slide 0. Replies are looked up on the given slide only, so from
  // slide 1 it counts as gone.
  EXPECT_EQ(h.call("add_comment", "{\"index\":1,\"author\":\"x\",\"text\":\"t\",\"replyTo\":\"" + rid + "\"}"),
            "reject: The comment being answered is gone");

  json::Value listed_comments = reply_json(h.call("get_comments", R"({"index":0})"));
  ASSERT_EQ(listed_comments.size(), 3u);
  EXPECT_EQ(listed_comments[0]["text"], "Looks good");
  EXPECT_EQ(listed_comments[2]["text"], "r2");

  // Resolving the first comment resolves its thread; a reply alone is one.
  ASSERT_EQ(h.call("update_comment", "{\"index\":0,\"id\":\"" + rid + "\",\"resolved\":true}"), "null");
  const json::Value resolved = reply_json(h.call("get_comments", R"({"index":0})"));
  for (const json::Value& c : resolved) EXPECT_EQ(c["resolved"], true);
  // Reopening a reply must leave the first comment resolved, so the change spreads from the first
  // comment to its replies but not back up.
  ASSERT_EQ(h.call("update_comment", "{\"index\":0,\"id\":\"" + reply["id"].get<std::string>() + "\",\"resolved\":false}"),
            "null");
  json::Value after = reply_json(h.call("get_comments", R"({"index":0})"));
  EXPECT_EQ(after[0]["resolved"], true);
  EXPECT_EQ(after[1]["resolved"], false);
  EXPECT_EQ(h.call("update_comment", R"({"index":0,"id":"nothing1","resolved":true})"), "reject: No such comment");
  // With neither resolved nor delete given, an unknown id is no error, and the deck is still saved
  // with a new modified time. The same id with resolved is refused just above.
  const json::Value stamped = deck.manifest()["modified"];
  ASSERT_EQ(h.call("update_comment", R"({"index":0,"id":"nothing1"})"), "null");
  EXPECT_NE(deck.manifest()["modified"], stamped);
  // Deleting a comment that isn't there succeeds, so a repeated delete does no harm.
  ASSERT_EQ(h.call("update_comment", R"({"index":0,"id":"nothing1","delete":true})"), "null");
  // When both are given, delete wins over resolved. Deleting the first comment takes its replies
  // along, and with no comments left the key itself leaves the manifest.
  ASSERT_EQ(h.call("update_comment", "{\"index\":0,\"id\":\"" + rid + "\",\"delete\":true,\"resolved\":false}"), "null");
  EXPECT_EQ(h.call("get_comments", R"({"index":0})"), "[]");
  EXPECT_FALSE(deck.manifest()["slides"][0].contains("comments"));
}

// ---- Facilitator slides ----------------------------------------------------------

TEST(FacilitatorSlides, CreateReadSaveRemove) {
  for (Store kind : kStores) {
    SCOPED_TRACE(store_name(kind));
    // The title holds each character that matters for HTML escaping, with its quotes escaped once
    // for JSON. Notes and a transition are set so that the raw reply can be shown not to pass them
    // on.
    SlideDeck deck(kind,
                   deck_of({entry("a.html", "A&B <\\\"x\\\"> it's", R"(,"notes":"N","transition":"fade")"),
                            entry("b.html", "B")},
                           R"("theme":{"background":"#000000"},"fields":{"show_slide_number":true},)"),
                   {{"a.html", kSlide}, {"b.html", kSlide}, {"models/m.glb", "GLB"}});
    DeckCommandHost h;
    h.open(deck.path);
    // Saving doesn't create a facilitator slide by itself; that takes an explicit create.
    EXPECT_EQ(h.call("save_facilitator_slide", R"({"index":0,"html":"x"})"), "reject: This slide has no facilitator slide");
    EXPECT_EQ(h.call("get_facilitator_slide", R"({"index":0})"), "null");
    EXPECT_EQ(h.call("get_facilitator_slide_raw", R"({"index":0})"), "null");
    const std::string name = h.call("create_facilitator_slide", R"({"index":0})");
    int writes = 0;
    // Counts writes during the second create, which must return the existing name without touching
    // the deck.
    set_deck_write_fault([&](std::string_view) {
      ++writes;
      return std::nullopt;
    });
    EXPECT_EQ(h.call("create_facilitator_slide", R"({"index":0})"), name);
    set_deck_write_fault({});
    EXPECT_EQ(writes, 0);
    const std::string file = reply_json(name).get<std::string>();
    const std::string text = deck.stored(file);
    // The title goes into the page as HTML, so markup characters and double quotes are escaped
    // while the apostrophe stays.
    EXPECT_NE(text.find("<h2>A&amp;B &lt;&quot;x&quot;&gt; it's</h2>"), std::string::npos) << text;
    EXPECT_NE(text.find(blocks::kThemeStart), std::string::npos);
    // A facilitator page takes the deck's theme but no slide number, although this deck has fields
    // switched on.
    for (std::string_view absent : {blocks::kGlobalCssStart, blocks::kSizeStart, blocks::kEffectsStart, blocks::kFieldsStart}) {
      EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    }
    EXPECT_EQ(deck.manifest()["slides"][0]["facilitator"], file);

    const std::string raw = h.call("get_facilitator_slide_raw", R"({"index":0})");
    std::string starter = kFacilitatorStarter;
    // The placeholder is 9 characters long. If the starter ever loses it, find returns npos and
    // replace throws, so the test fails loudly.
    starter.replace(starter.find("__TITLE__"), 9, "A&amp;B &lt;&quot;x&quot;&gt; it's");
    // The title is plain text in this reply, not HTML. Notes and transition are null even though
    // the slide has both, because they belong to the slide and not to its facilitator page.
    EXPECT_EQ(raw, "{\"html\":" + json_quoted(starter) +
                       R"(,"global_css":"","title":"A&B <\"x\"> it's","notes":null,"transition":null,"has_facilitator":true})");

    // A model: viewer and sidecar are written before the page.
    std::vector<std::string> order;
    // Records the name of each write in turn, so that the order can be checked and not just the
    // outcome.
    set_deck_write_fault([&](std::string_view what) {
      order.emplace_back(what);
      return std::nullopt;
    });
    ASSERT_EQ(h.call("save_facilitator_slide",
                     R"({"index":0,"html":"<body><i data-od-model=\"models/m.glb\"></i></body>"})"),
              "null");
    set_deck_write_fault({});
    // Guards the three lookups below, which would read past the end of a shorter list.
    ASSERT_GE(order.size(), 3u);
    // The page refers to the viewer script and the model's sidecar, so both must be in place
    // before it is written.
    EXPECT_EQ(order[0], "viewer/od-model.js");
    EXPECT_EQ(order[1], "models/m.glb.js");
    EXPECT_EQ(order[2], file);
    const std::string saved = deck.stored(file);
    EXPECT_NE(saved.find(blocks::kModelViewerStart), std::string::npos);
    EXPECT_EQ(saved.find(blocks::kFieldsStart), std::string::npos);
    json::Value shown = reply_json(h.call("get_facilitator_slide", R"({"index":0})"));
    // The model is embedded in the page that is shown: its three bytes "GLB" are "R0xC" in base64.
    // Reading that needs no access to the deck's files.
    EXPECT_NE(shown.get<std::string>().find("data:model/gltf-binary;base64,R0xC"), std::string::npos);

    ASSERT_EQ(h.call("remove_facilitator_slide", R"({"index":0})"), "null");
    EXPECT_EQ(deck.stored(file), "absent");
    EXPECT_FALSE(deck.manifest()["slides"][0].contains("facilitator"));
    const auto disk = deck.disk();
    // Removing a facilitator slide that isn't there succeeds and leaves the disk unchanged,
    // modified time included.
    EXPECT_EQ(h.call("remove_facilitator_slide", R"({"index":0})"), "null");
    EXPECT_EQ(deck.disk(), disk);
  }
}

TEST(FacilitatorSlides, AMissingFile) {
  SlideDeck deck(Store::folder, deck_of({entry("a.html", "A", R"(,"facilitator":"gone.html")")}), slide_files({"a.html"}));
  DeckCommandHost h;
  h.open(deck.path);
  for (const char* reader : {"get_facilitator_slide", "get_facilitator_slide_raw"}) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(h.call(reader, R"({"index":0})"), "null");
    std::string warned = ::testing::internal::GetCapturedStderr();
    // The first 48 characters run up to the "m" after "is", which is enough to identify the
    // warning without fixing the rest of its wording.
    EXPECT_EQ(warned.substr(0, 48), "[ovradeck:warn] facilitator slide gone.html is m") << warned;
  }
  const auto disk = deck.disk();
  // Create looks at the manifest entry and not at the file, so it returns the recorded name and
  // writes no new page.
  EXPECT_EQ(h.call("create_facilitator_slide", R"({"index":0})"), "\"gone.html\"");
  EXPECT_EQ(deck.disk(), disk);
  ::testing::internal::CaptureStderr();
  // Removal still drops the entry when the file is already gone, and does so without a warning.
  // This is the way out of the state set up here.
  EXPECT_EQ(h.call("remove_facilitator_slide", R"({"index":0})"), "null");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(deck.manifest()["slides"][0].contains("facilitator"));
}

// ---- Whole or not at all --------------------------------------------------------

TEST(SlideListChange, AFailureAtAnyWriteLeavesTheDeckAsItWas) {
  struct Change {
    const char* command;
    const char* args;
  };
  // Delete appears twice because the work differs: index 0 has comments and a facilitator file but
  // no id, while index 2 has the id that two other pages link to, so those pages are rewritten as
  // well.
  const Change changes[] = {
      {"add_slide", R"({"afterIndex":0,"html":"<body></body>","title":"N"})"},
      {"delete_slide", R"({"index":0})"},
      {"delete_slide", R"({"index":2})"},
      {"duplicate_slide", R"({"index":1})"},
      {"reorder_slides", R"({"newOrder":[2,0,1]})"},
      {"set_slide_hidden", R"({"index":1,"hidden":true})"},
      {"set_slide_section", R"({"index":1,"name":"S"})"},
      {"ensure_slide_id", R"({"index":1})"},
      {"add_comment", R"({"index":0,"author":"a","text":"t"})"},
      {"update_comment", R"({"index":0,"id":"c1","resolved":true})"},
      {"create_facilitator_slide", R"({"index":1})"},
      {"save_facilitator_slide", R"({"index":0,"html":"<body><i data-od-model=\"models/m.glb\"></i></body>"})"},
      {"remove_facilitator_slide", R"({"index":0})"},
  };
  // The id is that of the third slide, so deleting it has links to clear in both a.html and
  // b.html.
  const std::string linking = "<body><a data-od-action=\"slide:cccccccc\">x</a></body>";
  for (Store kind : kStores) {
    for (const Change& c : changes) {
      // Builds the same deck anew on each call, so that one attempt can't leave traces that affect
      // the next.
      auto fresh = [&] {
        return std::make_unique<SlideDeck>(
            kind,
            deck_of({entry("a.html", "A",
                           R"(,"facilitator":"f.html","comments":[{"id":"c1","author":"x","text":"t","created":"c","resolved":false}])"),
                     entry("b.html", "B"), entry("c.html", "C", R"(,"id":"cccccccc","facilitator":"g.html")")},
                    R"("fields":{"show_slide_number":true},)"),
            std::vector<ZipEntry>{{"a.html", linking}, {"b.html", linking}, {"c.html", kSlide}, {"f.html", "F"},
                                  {"g.html", "G"}, {"models/m.glb", "GLB"}});
      };
      // The count must be above 0, so a command that reached no write at all can't pass as having
      // survived every failure.
      EXPECT_GT(expect_every_failed_write_leaves_the_deck(fresh, c.command, c.args), 0) << c.command;
    }
  }
}

}  // namespace
