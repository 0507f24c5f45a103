// The commands that keep a deck's show timing and narration track, called
// the way the page calls them, on folder and package decks: what each
// stores, what each refuses and in which order, and that a change whose
// write fails leaves the deck as it was.
#include <gtest/gtest.h>

#include <regex>

#include "ovra/deck_change.h"
#include "ovra/narration_commands.h"
#include "ovra/show_setup.h"
#include "slide_decks.h"

using namespace ovra;
using namespace ovra::testing;

namespace {

// Tests that loop over this run the same steps on a loose folder and on one packed file, so a
// difference in how the two store a change shows up.
const Store kStores[] = {Store::folder, Store::package};

const std::string kSlide = "<html><body><p>x</p></body></html>";

// Three slides; the first has a cue at 5 and an authored dwell, the second
// a rehearsed time, the third is hidden. The deck holds one audio file.
const std::string kDeck =
    R"({"title":"T","audio":["audio/talk.wav"],"slides":[)"
    R"({"file":"a.html","title":"A","cue_seconds":5,"advance":{"mode":"after","seconds":4}},)"
    R"({"file":"b.html","title":"B","duration_seconds":7},)"
    R"({"file":"c.html","title":"C","hidden":true}]})";

// Builds a new deck for each use, so no test sees what another one changed. The stored files are
// fixed while the manifest can vary: a manifest may name a file that is not among them, such as
// audio/gone.wav. RIFFtalk is just eight bytes that are easy to compare, not playable audio.
std::unique_ptr<SlideDeck> fresh(Store kind, const std::string& manifest = kDeck) {
  return std::make_unique<SlideDeck>(kind, manifest,
                                     std::vector<ZipEntry>{{"a.html", kSlide},
                                                           {"b.html", kSlide},
                                                           {"c.html", kSlide},
                                                           {"audio/talk.wav", "RIFFtalk"}});
}

// A slide of manifest.json as it lies on disk, without its index.
std::string slide_on_disk(const SlideDeck& deck, size_t i) {
  // Works on a copy, so erasing the index does not touch the deck. The compact text has its keys
  // in alphabetical order, and the expected strings in the tests have to be written that way too.
  json::Value e = deck.manifest()["slides"][i];
  e.erase("index");
  return json::to_compact(e);
}

std::string key_on_disk(const SlideDeck& deck, const std::string& key) {
  const json::Value m = deck.manifest();
  // The bare word marks a missing key. A stored string would come out with its JSON quotes, so the
  // two cannot be confused.
  return m.contains(key) ? json::to_compact(m[key]) : "absent";
}

TEST(ShowTimingCommands, WithoutADeckEachFamilyKeepsItsOwnSentence) {
  // Two sentences for one condition: the cue, narration and recording commands say open, while the
  // advance, rehearsed time and show settings commands say loaded. They are compared word for
  // word, so merging them would fail here.
  const char* const open = "reject: No presentation is open";
  const char* const loaded = "reject: No presentation loaded";
  const std::pair<const char*, const char*> calls[] = {
      {R"(set_slide_cue {"index":0,"seconds":1})", open},
      {R"(set_slide_cue_end {"index":0,"seconds":1})", open},
      {R"(set_slide_advance {"index":0,"mode":"at","seconds":1})", loaded},
      {R"(set_slide_duration {"index":0,"seconds":1})", loaded},
      {R"(set_show_setup {"loopShow":true,"advance":"timed","advanceSeconds":3})", loaded},
      {"get_narration {}", open},
      {R"(set_narration {"file":"audio/talk.wav","durationSeconds":3})", open},
      {"clear_narration {}", open},
      {R"(set_narration_autoplay {"autoplay":true})", open},
      {"read_narration_bytes {}", open},
      {R"(save_recording {"bytes":[1,2],"ext":"webm"})", open},
      // Not errors: the defaults, and no lengths.
      {"get_show_setup {}",
        R"({"loop_show":false,"advance":"manual","hidden":[],"durations":[],"advances":[],"default_seconds":null})"},
      {"narration_slide_lengths {}", "[]"},
  };
  DeckCommandHost h;
  for (const auto& [call, answer] : calls) {
    const std::string text = call;
    // Only the first space separates the command from its arguments; whatever follows it is passed
    // on whole as JSON.
    const size_t space = text.find(' ');
    EXPECT_EQ(h.call(text.substr(0, space), text.substr(space + 1)), answer) << text;
  }
}

TEST(ShowTimingCommands, RefusalsInTheirOrderChangeNothing) {
  struct Case {
    const char* command;
    const char* args;
    const char* sentence;
  };
  // Slide A has its cue at 5, so an end of 5 or 4.5 is refused; slide B has no cue, so an end of 9
  // has no start to belong to. Mode names are matched by case, which makes After unknown. With
  // mode after, 0 and null share one sentence and a negative number gets another. For an advance
  // the index is checked before the value, as the row with index 99 and 0 seconds shows.
  const Case cases[] = {
      // The value is checked before the index for a cue, after it for an end.
      {"set_slide_cue", R"({"index":99,"seconds":-1})", "A cue is a position in the track, in seconds"},
      {"set_slide_cue", R"({"index":99,"seconds":1})", "No slide at 99"},
      {"set_slide_cue_end", R"({"index":99,"seconds":-1})", "No slide at 99"},
      {"set_slide_cue_end", R"({"index":0,"seconds":-1})", "An end is a position in the track, in seconds"},
      {"set_slide_cue_end", R"({"index":1,"seconds":9})", "Give the slide a cue before saying where it ends"},
      {"set_slide_cue_end", R"({"index":0,"seconds":5})", "A section has to end after it starts"},
      {"set_slide_cue_end", R"({"index":0,"seconds":4.5})", "A section has to end after it starts"},
      {"set_slide_advance", R"({"index":99,"mode":"after","seconds":0})", "Slide index 99 out of range"},
      {"set_slide_advance", R"({"index":0,"mode":"After","seconds":5})", "Unknown advance mode: After"},
      {"set_slide_advance", R"({"index":0,"mode":"after","seconds":0})", "A slide has to be held for longer than that"},
      {"set_slide_advance", R"({"index":0,"mode":"after","seconds":null})",
       "A slide has to be held for longer than that"},
      {"set_slide_advance", R"({"index":0,"mode":"at","seconds":-1})", "A timing must be zero or more seconds"},
      {"set_slide_advance", R"({"index":0,"mode":"after","seconds":-2})", "A timing must be zero or more seconds"},
      {"set_slide_duration", R"({"index":3,"seconds":2})", "Slide index 3 out of range"},
      {"set_narration", R"({"file":"audio/other.wav","durationSeconds":2})", "audio/other.wav is not in this deck"},
      // The comparison is exact: a name that reaches the same file is not the name.
      {"set_narration", R"({"file":"./audio/talk.wav","durationSeconds":2})", "./audio/talk.wav is not in this deck"},
      {"set_narration_autoplay", R"({"autoplay":true})", "This deck has no narration track"},
      {"read_narration_bytes", "{}", "This deck has no narration track"},
  };
  for (Store kind : kStores) {
    auto deck = fresh(kind);
    DeckCommandHost h;
    h.open(deck->path);
    // Both snapshots are taken before the first refusal and compared after the last, so a change
    // made by any row in between is caught.
    const auto disk = deck->disk();
    const auto memory = in_memory(h.state);
    for (const Case& c : cases) {
      EXPECT_EQ(h.call(c.command, c.args), std::string("reject: ") + c.sentence)
          << store_name(kind) << " " << c.command << " " << c.args;
    }
    EXPECT_EQ(deck->disk(), disk) << store_name(kind);
    EXPECT_EQ(in_memory(h.state), memory) << store_name(kind);
  }
}

TEST(ShowTimingCommands, EachTimingIsStoredApartFromTheOthers) {
  struct Step {
    const char* command;
    const char* args;
    size_t slide;
    const char* stored;  // the slide as manifest.json holds it afterwards
  };
  // The rows build on each other: a stored text is the outcome of the earlier rows for that slide
  // as well. Mode manual removes the whole advance record and ignores its 3 seconds. A rehearsed
  // time of 0 or less is not refused as a negative advance is; it means no time, so 0 removes the
  // 1.25 stored before it and -4 leaves slide C without one.
  const Step steps[] = {
      {"set_slide_cue", R"({"index":0,"seconds":2.5})", 0,
       R"({"advance":{"mode":"after","seconds":4.0},"cue_seconds":2.5,"file":"a.html","title":"A"})"},
      {"set_slide_cue_end", R"({"index":0,"seconds":2.75})", 0,
       R"({"advance":{"mode":"after","seconds":4.0},"cue_end_seconds":2.75,"cue_seconds":2.5,"file":"a.html","title":"A"})"},
      // Removing the cue keeps its end and the advance.
      {"set_slide_cue", R"({"index":0,"seconds":null})", 0,
       R"({"advance":{"mode":"after","seconds":4.0},"cue_end_seconds":2.75,"file":"a.html","title":"A"})"},
      {"set_slide_cue_end", R"({"index":0,"seconds":null})", 0,
       R"({"advance":{"mode":"after","seconds":4.0},"file":"a.html","title":"A"})"},
      // A cue at the very start of the show; the rehearsed time stays.
      {"set_slide_advance", R"({"index":1,"mode":"at","seconds":0})", 1,
       R"({"advance":{"mode":"at","seconds":0.0},"duration_seconds":7.0,"file":"b.html","title":"B"})"},
      {"set_slide_advance", R"({"index":1,"mode":"manual","seconds":3})", 1,
       R"({"duration_seconds":7.0,"file":"b.html","title":"B"})"},
      {"set_slide_duration", R"({"index":1,"seconds":1.25})", 1,
       R"({"duration_seconds":1.25,"file":"b.html","title":"B"})"},
      {"set_slide_duration", R"({"index":1,"seconds":0})", 1, R"({"file":"b.html","title":"B"})"},
      {"set_slide_advance", R"({"index":2,"mode":"after","seconds":3})", 2,
       R"({"advance":{"mode":"after","seconds":3.0},"file":"c.html","hidden":true,"title":"C"})"},
      {"set_slide_duration", R"({"index":2,"seconds":-4})", 2,
       R"({"advance":{"mode":"after","seconds":3.0},"file":"c.html","hidden":true,"title":"C"})"},
  };
  for (Store kind : kStores) {
    auto deck = fresh(kind);
    DeckCommandHost h;
    h.open(deck->path);
    for (const Step& s : steps) {
      SCOPED_TRACE(std::string(store_name(kind)) + " " + s.command + " " + s.args);
      // Stops at the first failed step, because later rows start from what this one stored. A
      // command with nothing to return answers null.
      ASSERT_EQ(h.call(s.command, s.args), "null");
      // Read back from the file: a package is rewritten after each change.
      EXPECT_EQ(slide_on_disk(*deck, s.slide), s.stored);
    }
  }
}

TEST(ShowTimingCommands, ShowSettingsAreANewRecordOrNoneAtAll) {
  struct Case {
    const char* args;
    const char* stored;  // the manifest's "show"
    const char* advance;  // as get_show_setup then answers it
  };
  // The deck starts with a timed record that has a key x of its own. The first row already loses
  // x, which shows that the record is replaced and not merged. The dwell is stored only above
  // zero: 8 is kept as 8.0, while 0 and null leave the key out. An unknown mode such as weird is
  // stored and answered unchanged, whereas set_slide_advance refuses one.
  const Case cases[] = {
      {R"({"loopShow":true,"advance":"timed","advanceSeconds":8})",
       R"({"advance":"timed","advance_seconds":8.0,"loop_show":true})", "timed"},
      {R"({"loopShow":false,"advance":"timed","advanceSeconds":0})", R"({"advance":"timed","loop_show":false})",
       "timed"},
      {R"({"loopShow":false,"advance":"weird","advanceSeconds":null})", R"({"advance":"weird","loop_show":false})",
       "weird"},
      {R"({"loopShow":true,"advance":"manual","advanceSeconds":null})", R"({"advance":"manual","loop_show":true})",
       "manual"},
      // A deck on the defaults carries no record.
      {R"({"loopShow":false,"advance":"manual","advanceSeconds":-3})", "absent", "manual"},
  };
  for (Store kind : kStores) {
    auto deck = fresh(kind, R"({"title":"T","show":{"loop_show":true,"advance":"timed","x":1},"slides":[)"
                            R"({"file":"a.html","title":"A"}]})");
    DeckCommandHost h;
    h.open(deck->path);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(store_name(kind)) + " " + c.args);
      ASSERT_EQ(h.call("set_show_setup", c.args), "null");
      EXPECT_EQ(key_on_disk(*deck, "show"), c.stored);
      // When no record is stored, manual comes from the defaults and not from the file.
      EXPECT_EQ(reply_json(h.call("get_show_setup"))["advance"], c.advance);
    }
  }
}

// Every changing command, as a failing write sees it: the open deck, on
// disk and in memory, stays as it was, so what get_show_setup and
// get_narration answer does not move.
TEST(ShowTimingCommands, AChangeWhoseWriteFailsLeavesTheDeckAsItWas) {
  // With a track and cues at 0 and 2, each command below passes its own checks and gets as far as
  // writing. The end at 1, for example, is accepted only because slide A has a cue at 0.
  const std::string with_track =
      R"({"title":"T","audio":["audio/talk.wav"],"narration":{"file":"audio/talk.wav","duration_seconds":6},)"
      R"("slides":[{"file":"a.html","title":"A","cue_seconds":0},{"file":"b.html","title":"B","cue_seconds":2}]})";
  const std::pair<const char*, const char*> calls[] = {
      {"set_slide_cue", R"({"index":1,"seconds":3})"},
      {"set_slide_cue_end", R"({"index":0,"seconds":1})"},
      {"set_slide_advance", R"({"index":0,"mode":"at","seconds":4})"},
      {"set_slide_duration", R"({"index":0,"seconds":3})"},
      {"set_show_setup", R"({"loopShow":true,"advance":"timed","advanceSeconds":3})"},
      {"set_narration", R"({"file":"audio/talk.wav","durationSeconds":9})"},
      {"set_narration_autoplay", R"({"autoplay":true})"},
      {"clear_narration", "{}"},
      {"save_recording", R"({"bytes":[1,2,3],"ext":"m4a"})"},
  };
  for (Store kind : kStores) {
    for (const auto& [command, args] : calls) {
      // A maker rather than a deck, so that the helper and the second half of the loop each start
      // from an untouched one.
      auto make = [&] { return fresh(kind, with_track); };
      const int writes = expect_every_failed_write_leaves_the_deck(make, command, args);
      // With no write attempted, the check above would have passed without testing anything.
      EXPECT_GE(writes, 1) << command;
      // The replies the show reads, after the one write of the manifest fails.
      auto deck = make();
      DeckCommandHost h;
      h.open(deck->path);
      const std::string setup = h.call("get_show_setup");
      const std::string narration = h.call("get_narration");
      // The hook belongs to neither this deck nor this host, so it is set around the single call
      // and then replaced by an empty function; left in place it would also fail the commands of
      // the next round. It ignores its argument, so the first write fails, whichever it is.
      set_deck_write_fault([](std::string_view) { return std::optional<std::string>("read-only"); });
      EXPECT_EQ(h.call(command, args), "reject: read-only") << command;
      set_deck_write_fault({});
      EXPECT_EQ(h.call("get_show_setup"), setup) << command;
      EXPECT_EQ(h.call("get_narration"), narration) << command;
      // Checked apart from the replies: those give the track's name but do not show whether its
      // bytes are still stored, and clear_narration is one of the commands that would delete them.
      EXPECT_EQ(deck->stored("audio/talk.wav"), "RIFFtalk") << store_name(kind) << " " << command;
    }
  }
}

TEST(NarrationCommands, TheTrackIsSetReadAndKeepsItsOwnKeys) {
  for (Store kind : kStores) {
    SCOPED_TRACE(store_name(kind));
    auto deck = fresh(kind);
    DeckCommandHost h;
    h.open(deck->path);
    // The cue of slide A is answered even before there is a track. The untimed list names shown
    // slides without a cue, so B is in it as 1, while C is hidden and left out.
    EXPECT_EQ(h.call("get_narration"),
              R"({"file":null,"duration_seconds":null,"autoplay":false,"cues":[5.0,null,null],"timed":false,)"
              R"("untimed":[1],"ends":[null,null,null],"hidden":[false,false,true]})");
    ASSERT_EQ(h.call("set_narration", R"({"file":"audio/talk.wav","durationSeconds":6.5})"), "null");
    // Has to follow set_narration, because autoplay is refused on a deck without a track.
    ASSERT_EQ(h.call("set_narration_autoplay", R"({"autoplay":true})"), "null");
    // Cues need not rise with the slide index: B at 3 now comes before A at 5.
    ASSERT_EQ(h.call("set_slide_cue", R"({"index":1,"seconds":3})"), "null");
    // Every shown slide has a cue; the hidden one needs none.
    EXPECT_EQ(h.call("get_narration"),
              R"({"file":"audio/talk.wav","duration_seconds":6.5,"autoplay":true,"cues":[5.0,3.0,null],)"
              R"("timed":true,"untimed":[],"ends":[null,null,null],"hidden":[false,false,true]})");
    // A new file keeps the track playing by itself; null forgets the length.
    ASSERT_EQ(h.call("set_narration", R"({"file":"audio/talk.wav","durationSeconds":null})"), "null");
    EXPECT_EQ(key_on_disk(*deck, "narration"), R"({"autoplay":true,"file":"audio/talk.wav"})");
    // RIFFtalk, byte by byte.
    EXPECT_EQ(h.call("read_narration_bytes"), "[82,73,70,70,116,97,108,107]");
  }
}

TEST(NarrationCommands, AMissingTrackFileIsTheDecksOwnSentence) {
  // Names a track whose bytes were never put in the deck. Opening it still works; the gap shows
  // only when the bytes are asked for.
  const std::string manifest =
      R"({"title":"T","audio":["audio/gone.wav"],"narration":{"file":"audio/gone.wav"},)"
      R"("slides":[{"file":"a.html","title":"A"}]})";
  for (Store kind : kStores) {
    auto deck = fresh(kind, manifest);
    DeckCommandHost h;
    h.open(deck->path);
    const std::string reply = h.call("read_narration_bytes");
    if (kind == Store::package) {
      EXPECT_EQ(reply, "reject: File not found in archive: audio/gone.wav");
    } else {
      // Searching backwards from position 0 can match only at the very start, so this compares the
      // beginning of the sentence. The reason after it may differ between systems.
      EXPECT_EQ(reply.rfind("reject: Failed to read " + deck->path + "/audio/gone.wav: ", 0), 0u) << reply;
    }
  }
}

TEST(NarrationCommands, ClearingForgetsTheTrackBeforeItsFileGoes) {
  // On slide A the cue and its end belong to the track and go with it, while the rehearsed time of
  // 2 seconds stays. The second audio name shows that only the track's own name leaves the list;
  // it has no bytes in the deck.
  const std::string manifest =
      R"({"title":"T","audio":["audio/talk.wav","audio/other.wav"],"narration":{"file":"audio/talk.wav","x":1},)"
      R"("slides":[{"file":"a.html","title":"A","cue_seconds":0,"cue_end_seconds":1,"duration_seconds":2},)"
      R"({"file":"b.html","title":"B","cue_seconds":4}]})";
  for (Store kind : kStores) {
    SCOPED_TRACE(store_name(kind));
    auto deck = fresh(kind, manifest);
    DeckCommandHost h;
    h.open(deck->path);
    ASSERT_EQ(h.call("clear_narration"), "null");
    EXPECT_EQ(key_on_disk(*deck, "narration"), "absent");
    EXPECT_EQ(key_on_disk(*deck, "audio"), R"(["audio/other.wav"])");
    EXPECT_EQ(slide_on_disk(*deck, 0), R"({"duration_seconds":2.0,"file":"a.html","title":"A"})");
    EXPECT_EQ(slide_on_disk(*deck, 1), R"({"file":"b.html","title":"B"})");
    EXPECT_EQ(deck->stored("audio/talk.wav"), "absent");
    // Without a track it still clears cues, and writes.
    ASSERT_EQ(h.call("set_slide_cue", R"({"index":1,"seconds":3})"), "null");
    ASSERT_EQ(h.call("clear_narration"), "null");
    EXPECT_EQ(slide_on_disk(*deck, 1), R"({"file":"b.html","title":"B"})");
  }

  // A file that cannot be deleted stays behind unnamed, with a warning: the
  // manifest never names a track that is gone.
  auto deck = fresh(Store::folder, manifest);
  // Puts a folder with a file inside where the track was, so deleting the track fails without any
  // change of permissions. It is done before the deck is opened.
  std::filesystem::remove(deck->path + "/audio/talk.wav");
  put_file(deck->path + "/audio/talk.wav/inside", "a folder where the track was");
  DeckCommandHost h;
  h.open(deck->path);
  ::testing::internal::CaptureStderr();
  // The command still succeeds: the record is dropped from the manifest first, so a failed delete
  // costs no more than a leftover file and a warning.
  EXPECT_EQ(h.call("clear_narration"), "null");
  const std::string warned = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(warned.find("[ovradeck:warn] the old narration track stays in the deck: audio/talk.wav: Failed to delete "),
            std::string::npos)
      << warned;
  EXPECT_EQ(key_on_disk(*deck, "narration"), "absent");
  // Twelve characters is the length of the expected beginning, so only the file key is compared.
  EXPECT_EQ(h.call("get_narration").substr(0, 12), R"({"file":null)");
}

TEST(NarrationCommands, RecordingsAreCheckedThenStoredUnderANewName) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* ext;
    const char* answer;  // a pattern for a stored name, else the refusal
  };
  // Blanks and leading dots are dropped and letters lowered before the format is checked, so "
  // .WebM " is stored as webm and "..M4A" as m4a. The refusal uses the same tidied form: .mp4 is
  // reported as mp4. A stored name has eight varying characters, which is why it is matched by a
  // pattern.
  const Case cases[] = {
      {{1, 2, 3}, " .WebM ", R"(audio/narration-[a-z0-9]{8}\.webm)"},
      {{1, 2, 3}, "..M4A", R"(audio/narration-[a-z0-9]{8}\.m4a)"},
      {{1, 2, 3}, "wav", R"(audio/narration-[a-z0-9]{8}\.wav)"},
      {{1, 2, 3}, ".mp4", "mp4 is not an audio format this can play"},
      // The extension is checked before the bytes.
      {{}, "flac", "flac is not an audio format this can play"},
      {{}, "webm", "The recording is empty"},
  };
  for (Store kind : kStores) {
    auto deck = fresh(kind);
    DeckCommandHost h;
    h.open(deck->path);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(store_name(kind)) + " " + c.ext);
      // Called directly, so the bytes go in as they are and the error comes back without the
      // reject prefix. It shares the host's state, so the set_narration call further down works on
      // the same open deck.
      auto saved = save_recording(c.bytes, c.ext, h.state);
      if (saved) {
        EXPECT_TRUE(std::regex_match(*saved, std::regex(c.answer))) << *saved;
        EXPECT_EQ(deck->stored(*saved), std::string(c.bytes.begin(), c.bytes.end()));
        const json::Value audio = deck->manifest()["audio"];
        // A new recording goes to the end of the audio list, and set_narration then accepts its
        // name.
        EXPECT_EQ(audio.back(), *saved);
        // The caller then makes it the track.
        EXPECT_EQ(h.call("set_narration", "{\"file\":\"" + *saved + "\",\"durationSeconds\":1}"), "null");
      } else {
        EXPECT_EQ(saved.error(), c.answer);
      }
    }
  }
}

TEST(NarrationCommands, TheRecordingCeilingIs128MiB) {
  auto deck = fresh(Store::folder);
  DeckCommandHost h;
  h.open(deck->path);
  // One byte too many is the smallest size that is refused; dropping it with pop_back below gives
  // exactly the ceiling, which is allowed. The message counts in whole megabytes, so one byte over
  // still reads as 128 MB.
  std::vector<uint8_t> bytes(kRecordingCeiling + 1, 7);
  auto over = save_recording(bytes, "webm", h.state);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "That recording is 128 MB, over the 128 MB ceiling");
  bytes.pop_back();
  auto at = save_recording(bytes, "webm", h.state);
  ASSERT_TRUE(at) << at.error();
  // In a folder deck the recording is a file of its own, so its size on disk shows that it was
  // written in full.
  EXPECT_EQ(std::filesystem::file_size(deck->path + "/" + *at), kRecordingCeiling);
}

TEST(NarrationCommands, SlideLengthsRunToTheNextCueInTime) {
  struct Case {
    const char* why;
    const char* track;   // the narration record, or "" for none
    const char* slides;  // the slide entries' timing keys
    // Milliseconds by slide index, with null for a slide that has no known stretch. An empty list
    // means that the show as a whole is not timed.
    const char* lengths;
  };
  // With cues at 0, 25 and 10 on a track of 40 seconds, slide 0 runs to 10, slide 1 from 25 to the
  // track's end and slide 2 from 10 to 25, giving 10000, 15000 and 15000. An end set at 8 wins
  // over the next cue at 10, but one set at 12 is cut back to 10. The value 0.0625 is exact in
  // binary, so it makes precisely 62.5 milliseconds and tests the rounding to 63.
  const Case cases[] = {
      {"cues in slide order", R"({"file":"t.wav","duration_seconds":40})",
       R"({"cue_seconds":0},{"cue_seconds":10},{"cue_seconds":25})", "[10000,15000,15000]"},
      {"cues out of slide order", R"({"file":"t.wav","duration_seconds":40})",
       R"({"cue_seconds":0},{"cue_seconds":25},{"cue_seconds":10})", "[10000,15000,15000]"},
      {"a set end shortens a stretch", R"({"file":"t.wav","duration_seconds":40})",
       R"({"cue_seconds":0,"cue_end_seconds":8},{"cue_seconds":10})", "[8000,30000]"},
      {"a set end never runs into the next", R"({"file":"t.wav","duration_seconds":40})",
       R"({"cue_seconds":0,"cue_end_seconds":12},{"cue_seconds":10})", "[10000,30000]"},
      {"the last cue beyond the track", R"({"file":"t.wav","duration_seconds":40})",
       R"({"cue_seconds":0},{"cue_seconds":45})", "[45000,null]"},
      {"no length and no end: open", R"({"file":"t.wav"})", R"({"cue_seconds":0},{"cue_seconds":3})",
       "[3000,null]"},
      {"a half goes up", R"({"file":"t.wav","duration_seconds":0.0625})", R"({"cue_seconds":0})", "[63]"},
      {"a hidden slide's cue still ends the stretch before it", R"({"file":"t.wav","duration_seconds":9})",
       R"({"cue_seconds":0},{"cue_seconds":2,"hidden":true},{"cue_seconds":4})", "[2000,2000,5000]"},
      {"a hidden slide without a cue", R"({"file":"t.wav","duration_seconds":9})",
       R"({"cue_seconds":0},{"hidden":true})", "[9000,null]"},
      {"untimed: a shown slide without a cue", R"({"file":"t.wav","duration_seconds":9})",
       R"({"cue_seconds":0},{})", "[]"},
      {"untimed: no track", "", R"({"cue_seconds":0},{"cue_seconds":3})", "[]"},
  };
  for (const Case& c : cases) {
    std::string manifest = R"({"title":"T",)";
    if (*c.track) manifest += std::string(R"("narration":)") + c.track + ",";
    manifest += R"("slides":[)";
    std::string slides = c.slides;
    // Every entry gets a file and a title of its own.
    std::string entries;
    int n = 0;
    // At the top of each round at is on an opening brace and end finds its closing one. This holds
    // only while the entries contain no nested braces and are separated by a single comma without
    // blanks.
    for (size_t at = 0; at < slides.size();) {
      size_t end = slides.find('}', at);
      std::string body = slides.substr(at + 1, end - at - 1);
      // The comma before the body is added only when there is one; an empty entry would otherwise
      // end in a stray comma and break the JSON.
      entries += std::string(n ? "," : "") + R"({"file":"s)" + std::to_string(n) + R"(.html","title":"S")" +
                 (body.empty() ? "" : "," + body) + "}";
      ++n;
      // Steps over the closing brace and the comma. After the last entry there is no comma, so at
      // ends one beyond the size, which is why the loop tests for less than and not for equality.
      at = end + 2;
    }
    manifest += entries + "]}";
    auto m = read_manifest(manifest);
    ASSERT_TRUE(m.ok()) << c.why << ": " << m.error();
    AppStateLock state;
    {
      // Held only for this block, so the guard is gone before narration_slide_lengths reads the
      // state.
      auto g = state.lock();
      (*g)->manifest = std::move(*m);
    }
    auto lengths = narration_slide_lengths(state);
    ASSERT_TRUE(lengths.ok());
    std::string text = "[";
    for (size_t i = 0; i < lengths->size(); ++i) {
      // One star reaches the list inside the result and the outer one the number inside its
      // optional, which is read only after the test that it is there.
      text += (i ? "," : "") + ((*lengths)[i] ? std::to_string(*(*lengths)[i]) : std::string("null"));
    }
    EXPECT_EQ(text + "]", c.lengths) << c.why;
  }
}

}  // namespace
