// The narration track exported on its own, called as the page calls it,
// its dialog answered in code: what the dialog offers, that a deck without
// a usable track never shows one, and that the file written is the track.
#include "ovra/narration_export.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialog_host.h"
#include "slide_decks.h"

using namespace ovra;
using namespace ovra::testing;

namespace {

// Bytes no text reading would keep as they are.
const std::string kTrack = std::string("\x1a\x45\xdf\xa3\0\r\n\xff", 8) + "webm-ish";

std::string deck_manifest(const std::string& title, const std::optional<std::string>& track) {
  std::string m = "{\"title\":" + json_quoted(title) + ",\"slides\":[{\"file\":\"a.html\",\"title\":\"A\"}]";
  if (track) m += ",\"narration\":{\"file\":" + json_quoted(*track) + ",\"duration_seconds\":12}";
  return m + "}";
}

TEST(ExportNarration, OffersTheTrackUnderItsTitleAndWritesItByteForByte) {
  struct Case {
    const char* what;
    bool open = true;
    std::string title = " My Talk ";
    std::optional<std::string> track = "audio/narration-ab12cd34.webm";
    bool cancel = false;
    std::string chosen = "chosen.audio";  // the name the user gives
    // The answer: "written" for the chosen path, "null", or the refusal.
    std::string folder_answer = "written";
    std::string package_answer = folder_answer;
    std::string offered = "";  // the name the dialog proposes
    std::string filter = "";   // its one extension
  };
  const Case cases[] = {
      {.what = "no deck", .open = false, .folder_answer = "reject: No presentation is open"},
      {.what = "no track", .track = std::nullopt, .folder_answer = "reject: This deck has no narration track"},
      {.what = "an empty file name", .track = "", .folder_answer = "reject: Empty filename"},
      {.what = "a track that is not there",
       .track = "audio/gone.webm",
       .folder_answer = "reject: Failed to read {deck}/audio/gone.webm: No such file or directory (os error 2)",
       .package_answer = "reject: File not found in archive: audio/gone.webm"},
      {.what = "a WebM track and a title with spaces around it", .offered = "My Talk.webm", .filter = "webm"},
      {.what = "an extension of six letters",
       .track = "audio/narration-ab12cd34.abcdef",
       .offered = "My Talk.mp3",
       .filter = "mp3"},
      {.what = "a dot in a folder's name only", .track = "audio.v2/talk", .offered = "My Talk.mp3", .filter = "mp3"},
      {.what = "a blank title", .title = " \t ", .offered = "narration.webm", .filter = "webm"},
      {.what = "an extension in capitals", .track = "audio/talk.OGG", .offered = "My Talk.OGG", .filter = "OGG"},
      {.what = "cancelled", .cancel = true, .folder_answer = "null", .offered = "My Talk.webm", .filter = "webm"},
      // Such a name is stamped like a PDF; a track is no PDF, so it stays.
      {.what = "a name the stamping reads", .chosen = "talk.PDF", .offered = "My Talk.webm", .filter = "webm"},
  };
  for (const Case& c : cases) {
    for (Store kind : {Store::folder, Store::package}) {
      SCOPED_TRACE(std::string(c.what) + ", " + store_name(kind));
      std::vector<ZipEntry> files = {{"a.html", "<p>A</p>"}};
      for (const char* name : {"audio/narration-ab12cd34.webm", "audio/narration-ab12cd34.abcdef", "audio.v2/talk",
                               "audio/talk.OGG"}) {
        files.push_back({name, kTrack, false});
      }
      SlideDeck deck(kind, deck_manifest(c.title, c.track), files);
      TempDir out;
      const std::string chosen = out / c.chosen;
      DialogHost h;
      if (c.open) h.open(deck.path);
      if (c.cancel) {
        h.app->cancel();
      } else {
        h.app->choose(chosen);
      }

      std::string expected = kind == Store::folder ? c.folder_answer : c.package_answer;
      if (auto at = expected.find("{deck}"); at != std::string::npos) expected.replace(at, 6, deck.path);
      if (expected == "written") expected = json_quoted(chosen);
      EXPECT_EQ(h.call("export_narration"), expected);

      if (c.offered.empty()) {
        EXPECT_EQ(h.app->dialogs(), 0u) << "a deck without a usable track shows no dialog";
        continue;
      }
      ASSERT_EQ(h.app->saved.size(), 1u);
      const SaveDialogRequest& shown = h.app->saved[0];
      EXPECT_EQ(shown.title, "Export");
      EXPECT_EQ(shown.file_name, std::optional<std::string>(c.offered));
      ASSERT_EQ(shown.filters.size(), 1u);
      EXPECT_EQ(shown.filters[0].name, "Audio");
      EXPECT_EQ(shown.filters[0].extensions, std::vector<std::string>{c.filter});
      EXPECT_EQ(shown.folder, std::nullopt);
      if (c.cancel) {
        EXPECT_FALSE(exists_no_follow(chosen));
      } else {
        EXPECT_EQ(file_bytes(chosen), kTrack);
      }
    }
  }
}

// The bytes written are the ones taken when the export was asked for, even
// when the deck lets go of its track while the dialog is open.
TEST(ExportNarration, WritesTheTrackAsItWasWhenTheDialogOpened) {
  for (Store kind : {Store::folder, Store::package}) {
    SCOPED_TRACE(store_name(kind));
    SlideDeck deck(kind, deck_manifest("Talk", "audio/t.webm"), {{"a.html", "<p>A</p>"}, {"audio/t.webm", kTrack}});
    TempDir out;
    DialogHost h;
    h.open(deck.path);
    h.app->answer = [&] {
      EXPECT_EQ(h.call("clear_narration"), "null");
      return Picked(std::optional<std::string>(out / "t.webm"));
    };
    EXPECT_EQ(h.call("export_narration"), json_quoted(out / "t.webm"));
    EXPECT_EQ(file_bytes(out / "t.webm"), kTrack);
    EXPECT_EQ(deck.stored("audio/t.webm"), "absent");
  }
}

}  // namespace
