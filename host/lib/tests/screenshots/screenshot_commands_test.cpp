/*
 * Exercises saving a screenshot into a deck, listing what can be captured and taking a capture.
 * Saving starts from a data URL, checks the picture, then takes the deck's lock, picks a free name
 * and records the picture in the manifest. Listing and taking run on a TaskRuntime against a fake
 * screen, so a runtime that has been shut down stands for a worker that never runs. Taking a
 * screen also drives the calling window, and a recording window checks the order of those calls.
 */
#include "ovra/screenshot_commands.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "deck_fixtures.h"
#include "deck_host.h"
#include "fake_screen_capture.h"
#include "ovra/base64.h"
#include "ovra/screenshot_png.h"
#include "ovra/screenshot_save.h"

namespace {

using namespace ovra;
using namespace ovra::testing;

// Puts the value or the refusal in one string; the "reject: " prefix matches what DeckHost::call
// gives, so both kinds of check read alike.
std::string answer(const Result<std::string>& r) { return r ? *r : "reject: " + r.error(); }

// A deck in a temporary folder whose manifest exists at first just in memory. The member order
// matters: deck is built from dir, so dir has to be declared before it.
struct FolderDeck {
  TempDir dir;
  std::string deck = dir / "deck";
  AppStateLock state;
  FolderDeck() {
    std::filesystem::create_directories(deck);
    auto g = state.lock();
    (*g)->store.where = DeckFolder{deck};
    (*g)->manifest.emplace();
    (*g)->manifest->title = "Talk";
    (*g)->manifest->modified = "2026-01-01T00:00:00+00:00";
  }
  // Hands back a copy made under the lock, so the caller can compare it without holding the lock.
  Manifest manifest() {
    auto g = state.lock();
    return *(*g)->manifest;
  }
  std::string file(const std::string& name) const { return file_bytes(deck + "/" + name); }
};

// One fixed instant passed to all the saves, so they share a stamp and the file names can be
// predicted.
const auto kHeld = std::chrono::system_clock::time_point(std::chrono::seconds(1767605407));

std::string png_url() { return png_data_url(*encode_png(solid_picture(4, 3))); }

// A poisoned state fails as soon as it is locked. Getting the sentence about the picture instead
// shows that the picture was judged first.
TEST(SaveScreenshot, RefusalsComeBeforeTheDeckIsLookedAt) {
  // The media type is matched with its case, so image/JPEG is refused. The last row is one byte
  // over kMaxImageSize once decoded.
  struct Case {
    std::string url, sentence;
  } cases[] = {
      {"data:image/gif;base64,R0lG", "A screenshot must be a PNG or a JPEG"},
      {"data:image/JPEG;base64,/9j/", "A screenshot must be a PNG or a JPEG"},
      {"data:image/png;base64,***", "The screenshot did not decode: invalid character '*' at offset 0"},
      {"data:image/jpeg;base64," + base64_encode(std::string(kMaxImageSize + 1, 'x')),
       "The screenshot is too large: 5 MB"},
  };
  for (const Case& c : cases) {
    AppStateLock poisoned;
    poisoned.poison();
    EXPECT_EQ(answer(save_screenshot(poisoned, c.url, kHeld)), "reject: " + c.sentence);
  }
  // The counterpart of the loop: a good picture passes the checks, goes on to the lock and meets
  // its error.
  AppStateLock poisoned;
  poisoned.poison();
  EXPECT_EQ(answer(save_screenshot(poisoned, png_url(), kHeld)), "reject: poisoned lock: another task failed inside");

  DeckHost h;
  EXPECT_EQ(h.call("save_screenshot", R"({"dataUrl":)" + json_quoted(png_url()) + "}"),
            "reject: No presentation loaded");
  EXPECT_EQ(h.call("save_screenshot", "{}"), "reject: invalid args `dataUrl` for command `save_screenshot`: command save_screenshot missing required key dataUrl");
}

// Names are tried with their extension. The plain .png name is taken by the older file, so the
// three PNGs become -2, -3 and -4, while the JPEG in the same second finds its plain .jpg name
// free and gets no number.
TEST(SaveScreenshot, PicturesInOneSecondGetNumbersAndAFileOfTheDeckIsNeverReplaced) {
  FolderDeck f;
  const std::string stamp = screenshot_stamp(kHeld);
  // In the folder but not in the manifest's list: still the deck's picture.
  put_file(f.deck + "/images/screenshot-" + stamp + ".png", "an older picture");
  const std::string jpeg = "\xFF\xD8\xFF\xE0 a jpeg \xFF\xD9";
  std::vector<std::string> saved;
  for (int i = 0; i < 3; ++i) saved.push_back(answer(save_screenshot(f.state, png_url(), kHeld)));
  saved.push_back(answer(save_screenshot(f.state, "data:image/jpeg;base64," + base64_encode(jpeg), kHeld)));
  const std::string head = "./images/screenshot-" + stamp;
  EXPECT_EQ(saved, (std::vector<std::string>{head + "-2.png", head + "-3.png", head + "-4.png", head + ".jpg"}));
  EXPECT_EQ(f.file("images/screenshot-" + stamp + ".png"), "an older picture");
  EXPECT_EQ(f.file("images/screenshot-" + stamp + ".jpg"), jpeg);

  // The PNG signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, checksum 4).
  // The next chunk starts at 33 with its 4-byte length, so its type is at 37.
  const std::string png = f.file("images/screenshot-" + stamp + "-2.png");
  EXPECT_EQ(png.substr(37, 4), "tEXt") << "the stamp follows IHDR";
  // The length 25 is given because the text holds a NUL after "Software"; without it the string
  // would end there and the check would match far less.
  EXPECT_NE(png.find(std::string("Software\0OvraOffice Deck ", 25)), std::string::npos);

  // The answers start with "./" but the manifest lists the paths without it, hence substr(2). The
  // older picture is not added to the list, and saving a screenshot leaves the modified time as it
  // was.
  Manifest m = f.manifest();
  std::vector<std::string> expected;
  for (const std::string& s : saved) expected.push_back(s.substr(2));
  EXPECT_EQ(m.images, expected);
  EXPECT_EQ(m.modified, "2026-01-01T00:00:00+00:00");
  EXPECT_NE(f.file("manifest.json").find(expected.back()), std::string::npos);
}

TEST(SaveScreenshot, APackageDeckKeepsThePictureInItsEntriesUntilTheNextRewrite) {
  TempDir dir;
  const std::string path = dir / "talk.ovdk";
  put_file(path, "package bytes as they were");
  AppStateLock state;
  {
    // The block releases the lock before save_screenshot, which takes the same lock itself.
    auto g = state.lock();
    (*g)->store.where = DeckArchive{path, {}, nullptr};
    (*g)->manifest.emplace();
  }
  auto saved = save_screenshot(state, png_url(), kHeld);
  ASSERT_TRUE(saved) << saved.error();
  auto g = state.lock();
  const EntryMap& entries = (*g)->store.archive()->entries;
  // Entries are keyed without the leading "./", like the manifest's list. The updated
  // manifest.json is an entry too, while the package on disk keeps its old bytes.
  EXPECT_EQ(entries.count(saved->substr(2)), 1u);
  EXPECT_EQ(entries.count("manifest.json"), 1u);
  EXPECT_EQ(file_bytes(path), "package bytes as they were");
}

// A calling window that remembers what was asked of it.
class RecordingWindow final : public WindowHandle {
 public:
  std::string label() const override { return "main"; }
  Status minimise() override { return note("minimise"); }
  Status restore() override { return note("restore"); }
  Status focus() override { return note("focus"); }
  std::vector<std::string> asked;
  bool refuse = false;

 private:
  // Records the request before deciding whether to refuse it, so a refused call still appears in
  // asked.
  Status note(const char* what) {
    asked.push_back(what);
    if (refuse) return fail("no window manager");
    return {};
  }
};

// One screen and two windows, of which the second carries this process's own pid. That pid, not
// the title, ties it to the running program.
FakeScreenCapture desktop() {
  FakeScreenCapture c;
  c.screen_list = {{5, "Built-in", solid_picture(64, 40)}};
  DesktopWindow other;
  other.id = 70;
  DesktopWindow ours;
  ours.id = 71;
  ours.title = "OvraDeck";
  ours.pid = ::getpid();
  c.window_list = {other, ours};
  return c;
}

// Builds a new fake each time it is called, so captures share no state with one another.
CaptureOpener opener() {
  return [] { return std::make_unique<FakeScreenCapture>(desktop()); };
}

// Two sources are expected from one screen and two windows: window 71 belongs to this process and
// is left out. After shutdown the task cannot run, and the caller gets an error instead of an
// empty list.
TEST(ScreenshotSources, ListsOnAWorkerWithoutThisProcesssWindows) {
  TaskRuntime runtime;
  auto listing = screenshot_sources(runtime, opener());
  ASSERT_TRUE(listing) << listing.error();
  EXPECT_EQ((*listing)["mode"], "list");
  ASSERT_EQ((*listing)["sources"].size(), 2u);
  EXPECT_EQ((*listing)["sources"][0]["kind"], "screen");
  EXPECT_EQ((*listing)["sources"][0]["title"], "Built-in");
  EXPECT_EQ((*listing)["sources"][1]["id"], 70u);

  runtime.shutdown();
  auto stopped = screenshot_sources(runtime, opener());
  ASSERT_FALSE(stopped);
  EXPECT_NE(stopped.error().find(" was cancelled"), std::string::npos) << stopped.error();
}

// For a screen the window is minimised, then restored and focused, even when the screen is gone or
// the window refuses each request; a refusal does not stop the capture. Other kinds leave the
// window alone. "portal" gets the same answer here as a window that is not found.
TEST(ScreenshotTake, AScreenIsTakenWithTheWindowOutOfTheWayAndBroughtBackWhatever) {
  struct Case {
    const char* kind;
    uint32_t id;
    bool refuse;
    const char* answer;  // null: a PNG data URL
    std::vector<std::string> asked;
  } cases[] = {
      {"screen", 5, false, nullptr, {"minimise", "restore", "focus"}},
      {"screen", 999, false, "That screen is no longer there", {"minimise", "restore", "focus"}},
      {"screen", 5, true, nullptr, {"minimise", "restore", "focus"}},
      {"window", 70, false, nullptr, {}},
      {"window", 72, false, "That window has closed", {}},
      {"portal", 0, false, "That window has closed", {}},
  };
  TaskRuntime runtime;
  for (const Case& c : cases) {
    RecordingWindow w;
    w.refuse = c.refuse;
    auto got = screenshot_take(w, c.kind, c.id, runtime, opener(), std::chrono::milliseconds(0));
    if (c.answer) {
      EXPECT_EQ(answer(got), std::string("reject: ") + c.answer);
    } else {
      ASSERT_TRUE(got) << got.error();
      // rfind with position 0 tests just for a prefix. That prefix is 22 characters long, so
      // substr(22) is the base64 part.
      EXPECT_EQ(got->rfind("data:image/png;base64,", 0), 0u);
      EXPECT_TRUE(base64_decode(got->substr(22)));
    }
    EXPECT_EQ(w.asked, c.asked) << c.kind << " " << c.id;
  }

  // A worker that never runs still leaves the window restored.
  runtime.shutdown();
  RecordingWindow w;
  auto cancelled = screenshot_take(w, "screen", 5, runtime, opener(), std::chrono::milliseconds(0));
  ASSERT_FALSE(cancelled);
  EXPECT_NE(cancelled.error().find(" was cancelled"), std::string::npos);
  EXPECT_EQ(w.asked, (std::vector<std::string>{"minimise", "restore", "focus"}));
}

}  // namespace
