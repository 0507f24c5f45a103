/*
 * Tests reading a deck's manifest from JSON and writing it back. Text goes through read_manifest
 * into a Manifest, whose declared fields are typed and whose unknown keys are held in extra, then
 * through manifest_to_json, which sorts the keys and stamps generator and lastSaved from a
 * DocumentIdentity. Some tests feed the written text through again, since a second pass must
 * change nothing. The identity is passed in, or comes from a process-wide source set by
 * set_document_identity_source; a test that installs one has to remove it. Refusals are compared
 * word for word with line and column.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ovra/manifest.h"

using namespace ovra;

namespace {

const DocumentIdentity kNoApp{"OvraOffice Deck", std::nullopt};

// Reads and writes once, turning a failure of either step into text with its own prefix. The
// callers compare the result with plain strings, so a failure shows up as a mismatch that says
// which step went wrong.
std::string round_trip(std::string_view text, const DocumentIdentity& who = kNoApp) {
  auto m = read_manifest(text);
  if (!m) return "refused: " + m.error();
  auto out = manifest_to_json(*m, who);
  if (!out) return "not written: " + out.error();
  return *out;
}

TEST(Manifest, SmallestDeckIsWrittenWithItsDefaults) {
  const std::string expected =
      "{\n"
      "  \"author\": {\n"
      "    \"name\": \"\"\n"
      "  },\n"
      "  \"description\": \"\",\n"
      "  \"generator\": \"OvraOffice Deck\",\n"
      "  \"slides\": [],\n"
      "  \"title\": \"T\",\n"
      "  \"version\": \"1.0.0\"\n"
      "}";
  // Only title and slides are required. The author, description and version are filled in by
  // defaults, and with no modified value there is no lastSaved.
  const std::string once = round_trip(R"({"title":"T","slides":[]})");
  EXPECT_EQ(once, expected);
  EXPECT_EQ(round_trip(once), once);
}

TEST(Manifest, WithoutAnInstalledSourceTheWriteHasNoSaver) {
  // Without an identity argument, manifest_to_json asks the installed source. That source belongs
  // to the whole process, so it is cleared first in case another test left one.
  set_document_identity_source(nullptr);
  auto m = read_manifest(R"({"title":"T","slides":[],"modified":"M"})");
  ASSERT_TRUE(m.ok());
  auto out = manifest_to_json(*m);
  ASSERT_TRUE(out.ok());
  EXPECT_NE(out->find("\"generator\": \"OvraOffice Deck\","), std::string::npos);
  EXPECT_NE(out->find("\"lastSaved\": {\n    \"at\": \"M\"\n  },"), std::string::npos);

  set_document_identity_source([] { return DocumentIdentity{"OvraOffice Deck 0.8.1", "Ann"}; });
  out = manifest_to_json(*m);
  // Cleared right after the write and before the ASSERT, which could leave the test early and let
  // later tests see this saver.
  set_document_identity_source(nullptr);
  ASSERT_TRUE(out.ok());
  EXPECT_NE(out->find("\"generator\": \"OvraOffice Deck 0.8.1\","), std::string::npos);
  EXPECT_NE(out->find("\"lastSaved\": {\n    \"at\": \"M\",\n    \"by\": \"Ann\"\n  },"),
            std::string::npos);
}

TEST(Manifest, FullDeckKeepsEveryKeyInByteOrder) {
  const std::string text = R"({
    "version": "1.0.0", "title": "Q3", "author": {"name": "Ana", "url": "u", "email": "e"},
    "created": "C", "modified": "M", "description": "d", "tags": ["b", "a"],
    "aspect_ratio": "auto", "theme": {"accent": "#c23049", "radius": "soft"},
    "images": ["images/a.png"], "data": ["data/chart-1.csv"], "models": ["m.glb"], "audio": ["n.webm"],
    "narration": {"file": "n.webm", "duration_seconds": 61, "autoplay": true},
    "fields": {"footer": "F", "number_only": true},
    "slide_size": {"mode": "fixed", "width": 1920, "height": 1080, "preset": "16-9", "css": ""},
    "show": {"loop_show": true, "advance": "timed", "advance_seconds": 4.5},
    "global_css": "global.css", "Zeta": 1, "lastSaved": {"at": "old"},
    "slides": [{
      "index": 0, "hide_fields": true, "id": "ab12cd34", "file": "a.html", "title": "A",
      "notes": "n", "transition": "pptx:push", "duration_seconds": 5,
      "advance": {"mode": "after", "seconds": 8, "label": {"x": [1]}},
      "cue_seconds": 0, "cue_end_seconds": 12.25, "hidden": true, "section": "Intro",
      "facilitator": "f.html", "pptxTransition": {"dir": "l"}, "pptxTransitionEdited": true,
      "comments": [{"id": "c1", "author": "Bo", "text": "t", "created": "C", "reply_to": null}]
    }]
  })";
  // Byte order puts capitals before small letters, so Zeta comes first, and pptxTransition stands
  // before the longer pptxTransitionEdited. Arrays keep their order, as tags shows with b before
  // a. Doubles are written with a decimal, 61 as 61.0, while index stays the integer 0 and the 1
  // inside label stays 1. The old lastSaved is gone: at is taken from modified and by from the
  // identity. The null reply_to is left out, and resolved appears as false.
  const std::string expected = R"({
  "Zeta": 1,
  "aspect_ratio": "auto",
  "audio": [
    "n.webm"
  ],
  "author": {
    "email": "e",
    "name": "Ana",
    "url": "u"
  },
  "created": "C",
  "data": [
    "data/chart-1.csv"
  ],
  "description": "d",
  "fields": {
    "footer": "F",
    "number_only": true,
    "show_date": false,
    "show_slide_number": false,
    "skip_first_slide": false
  },
  "generator": "G",
  "global_css": "global.css",
  "images": [
    "images/a.png"
  ],
  "lastSaved": {
    "at": "M",
    "by": "Ann"
  },
  "models": [
    "m.glb"
  ],
  "modified": "M",
  "narration": {
    "autoplay": true,
    "duration_seconds": 61.0,
    "file": "n.webm"
  },
  "show": {
    "advance": "timed",
    "advance_seconds": 4.5,
    "loop_show": true
  },
  "slide_size": {
    "css": "",
    "height": 1080.0,
    "mode": "fixed",
    "preset": "16-9",
    "width": 1920.0
  },
  "slides": [
    {
      "advance": {
        "label": {
          "x": [
            1
          ]
        },
        "mode": "after",
        "seconds": 8.0
      },
      "comments": [
        {
          "author": "Bo",
          "created": "C",
          "id": "c1",
          "resolved": false,
          "text": "t"
        }
      ],
      "cue_end_seconds": 12.25,
      "cue_seconds": 0.0,
      "duration_seconds": 5.0,
      "facilitator": "f.html",
      "file": "a.html",
      "hidden": true,
      "hide_fields": true,
      "id": "ab12cd34",
      "index": 0,
      "notes": "n",
      "pptxTransition": {
        "dir": "l"
      },
      "pptxTransitionEdited": true,
      "section": "Intro",
      "title": "A",
      "transition": "pptx:push"
    }
  ],
  "tags": [
    "b",
    "a"
  ],
  "theme": {
    "accent": "#c23049",
    "radius": "soft"
  },
  "title": "Q3",
  "version": "1.0.0"
})";
  const DocumentIdentity who{"G", "Ann"};
  const std::string once = round_trip(text, who);
  EXPECT_EQ(once, expected);
  EXPECT_EQ(round_trip(once, who), once);
}

TEST(Manifest, RefusalsCarryTheReadersSentenceAndPosition) {
  // Builds an unknown key x holding arrays inside each other. At most 127 open containers are
  // accepted: the root object plus 126 arrays pass, and the 127th array is refused. Its bracket
  // stands at column 156, after the 29 characters in front of the arrays.
  auto nested = [](int depth) {
    return R"({"title":"T","slides":[],"x":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  // Here the root, the slides array and the slide take three levels, so 124 arrays still fit and
  // 125 do not; 51 characters plus 125 brackets give column 176.
  auto slide_nested = [](int depth) {
    return R"({"title":"T","slides":[{"file":"a","title":"A","x":)" + std::string(depth, '[') +
           std::string(depth, ']') + "}]}";
  };
  struct Case {
    std::string input;
    std::string error;  // empty: accepted
  } cases[] = {
      {"\xEF\xBB\xBF{\"title\":\"T\",\"slides\":[]}", "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n", "EOF while parsing a value at line 2 column 0"},
      {R"(["T",[]])", "invalid type: sequence, expected struct Manifest at line 1 column 1"},
      {R"("T")", "invalid type: string \"T\", expected struct Manifest at line 1 column 3"},
      {"{\"title\":\"T\",\n\"title\":\"U\",\"slides\":[]}", "duplicate field `title` at line 2 column 8"},
      {R"({"slides":[]})", "missing field `title` at line 1 column 13"},
      {R"({})", "missing field `title` at line 1 column 2"},
      {R"({"title":"T"})", "missing field `slides` at line 1 column 13"},
      {R"({"title":null,"slides":[]})", "invalid type: null, expected a string at line 1 column 14"},
      {R"({"title":"T","slides":[],"version":null})", "invalid type: null, expected a string at line 1 column 40"},
      {R"({"title":"T","slides":[],"tags":null})", "invalid type: null, expected a sequence at line 1 column 37"},
      {R"({"title":"T","slides":[],"tags":[1]})", "invalid type: integer `1`, expected a string at line 1 column 35"},
      {R"({"title":"T","slides":{}})", "invalid type: map, expected a sequence at line 1 column 23"},
      {R"({"title":"T","slides":[],"author":null})", "invalid type: null, expected struct Author at line 1 column 39"},
      {R"({"title":"T","slides":[],"theme":null,"narration":null,"created":null,"show":null})", ""},
      {R"({"title":"T","slides":[],"theme":"red"})", "invalid type: string \"red\", expected struct Theme at line 1 column 39"},
      {R"({"title":"T","slides":[]}x)", "trailing characters at line 1 column 26"},
      {"{\"title\":\"T\",\"slides\":[]}  \r\n\t\n", ""},
      {R"({"title":"T","slides":[],})", "trailing comma at line 1 column 26"},
      {R"({"title":"T","slides":[])", "EOF while parsing an object at line 1 column 24"},
      {nested(126), ""},
      {nested(127), "recursion limit exceeded at line 1 column 156"},
      {slide_nested(124), ""},
      {slide_nested(125), "recursion limit exceeded at line 1 column 176"},
      // Slide entries.
      {R"({"title":"T","slides":[{"title":"A"}]})", "missing field `file` at line 1 column 37"},
      {R"({"title":"T","slides":[{"file":"a","title":"A","index":-1}]})", "invalid value: integer `-1`, expected u64 at line 1 column 58"},
      {R"({"title":"T","slides":[{"file":"a","title":"A","index":1.5}]})", "invalid type: floating point `1.5`, expected u64 at line 1 column 59"},
      {R"({"title":"T","slides":[{"file":"a","title":"A","hidden":null}]})", "invalid type: null, expected a boolean at line 1 column 61"},
      {R"({"title":"T","slides":[{"file":"a","title":"A","comments":null}]})", "invalid type: null, expected a sequence at line 1 column 63"},
      {R"({"title":"T","slides":[{"file":"a","title":"A","advance":5}]})", "invalid type: integer `5`, expected struct SlideAdvance at line 1 column 59"},
      {R"({"title":"T","slides":[{"file":"a","title":"A","advance":["after",8]}]})", "invalid type: sequence, expected struct SlideAdvance at line 1 column 58"},
      {R"({"title":"T","slides":[{"file":"a","title":"A","advance":{"mode":"after"}}]})", "missing field `seconds` at line 1 column 74"},
      {R"({"title":"T","slides":[{"file":"a","title":"A","advance":{"Mode":"at","seconds":1}}]})", "missing field `mode` at line 1 column 83"},
      {R"({"title":"T","slides":[{"file":"a","title":"A","advance":{"mode":"a","mode":"b","seconds":1}}]})", "duplicate field `mode` at line 1 column 76"},
      {R"({"title":"T","slides":[{"file":"a","title":"A","comments":[{"author":"B","created":"C"}]}]})", "missing field `id` at line 1 column 88"},
      {R"({"title":"T","slides":[{"file":"a","title":"A","comments":[{"id":"1","author":"B","text":"x"}]}]})", "missing field `created` at line 1 column 94"},
      // Deck records.
      {R"({"title":"T","slides":[],"slide_size":{"mode":"fixed","width":1024}})", "missing field `height` at line 1 column 68"},
      {R"({"title":"T","slides":[],"fields":{"show_date":null}})", "invalid type: null, expected a boolean at line 1 column 52"},
      {R"({"title":"T","slides":[],"narration":{}})", "missing field `file` at line 1 column 40"},
      {R"({"title":"T","slides":[],"author":["Ana","e","u","x"]})", "trailing characters at line 1 column 50"},
  };
  for (const auto& c : cases) {
    auto r = read_manifest(c.input);
    if (c.error.empty()) {
      EXPECT_TRUE(r.ok()) << c.input << ": " << r.error();
    } else {
      // ASSERT, because error() below needs a failed result; it ends the whole test, skipping the
      // cases that follow.
      ASSERT_FALSE(r.ok()) << c.input;
      EXPECT_EQ(r.error(), c.error) << c.input;
    }
  }
}

TEST(Manifest, UnknownKeysSurviveWithTheirValues) {
  const std::string text =
      R"({"title":"T","slides":[{"file":"a","title":"A","pptxTransition":{"k":[1,{"b":null}]}}],)"
      R"("zz":{"a":[1,{"b":null}]},"n1":1.50,"n2":1e2,"n3":10,"n4":-3,"n5":18446744073709551615,)"
      R"("n6":18446744073709551616,"dup":1,"dup":"last","s":"\u00e9\/"})";
  auto m = read_manifest(text);
  ASSERT_TRUE(m.ok()) << m.error();
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {
      {"zz", R"({"a":[1,{"b":null}]})"},
      {"n1", "1.5"},
      {"n2", "100.0"},
      {"n3", "10"},
      {"n4", "-3"},
      {"n5", "18446744073709551615"},
      {"n6", "1.8446744073709552e19"},
      {"dup", R"("last")"},
      {"s", "\"\xC3\xA9/\""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(m->extra.count(c.key)) << c.key;
    EXPECT_EQ(json::to_compact(m->extra.at(c.key)), c.value) << c.key;
  }
  EXPECT_EQ(json::to_compact(m->slides[0].extra.at("pptxTransition")), R"({"k":[1,{"b":null}]})");
  auto out = manifest_to_json(*m, kNoApp);
  ASSERT_TRUE(out.ok());
  auto again = read_manifest(*out);
  ASSERT_TRUE(again.ok()) << again.error();
  // The written generator is not a declared field, so reading puts it in extra. This deck has no
  // modified value, so no lastSaved is added and the count grows by just one.
  EXPECT_EQ(again->extra.size(), m->extra.size() + 1);  // and the generator
  for (const auto& c : cases) EXPECT_EQ(json::to_compact(again->extra.at(c.key)), c.value) << c.key;
}

// JSON has no NaN or infinity, so such a double goes out as null. Reading takes null as absent for
// these two optional fields, so the written text stays readable but the value is lost.
TEST(Manifest, NumbersThatAreNotFiniteAreWrittenNullAndReadBackAbsent) {
  Manifest m;
  m.title = "T";
  SlideEntry e;
  e.file = "a.html";
  e.title = "A";
  e.duration_seconds = std::numeric_limits<double>::quiet_NaN();
  e.cue_seconds = std::numeric_limits<double>::infinity();
  m.slides.push_back(e);
  auto out = manifest_to_json(m, kNoApp);
  ASSERT_TRUE(out.ok());
  EXPECT_NE(out->find("\"duration_seconds\": null"), std::string::npos) << *out;
  auto back = read_manifest(*out);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_FALSE(back->slides[0].duration_seconds);
  EXPECT_FALSE(back->slides[0].cue_seconds);
}

TEST(Manifest, SaveStampFollowsModified) {
  // The stamp follows modified, not the old lastSaved: with M it becomes {"at":"M"}, and without a
  // modified value the old stamp is dropped altogether, even when a saver is known. A saver's name
  // of blanks counts as none, so by is left out.
  struct Case {
    const char* manifest;
    DocumentIdentity who;
    const char* expected;  // the stamp keys of the written root, compact
  } cases[] = {
      {R"({"title":"T","slides":[],"modified":"2026-01-01T00:00:00+00:00"})", {"G", "Ann"},
       R"({"generator":"G","lastSaved":{"at":"2026-01-01T00:00:00+00:00","by":"Ann"}})"},
      {R"({"title":"T","slides":[],"modified":"M"})", {"G", "  "}, R"({"generator":"G","lastSaved":{"at":"M"}})"},
      {R"({"title":"T","slides":[],"modified":"M"})", {"G", std::nullopt}, R"({"generator":"G","lastSaved":{"at":"M"}})"},
      {R"({"title":"T","slides":[],"lastSaved":{"at":"old","by":"Bo"}})", {"G", "Ann"}, R"({"generator":"G"})"},
      {R"({"title":"T","slides":[],"modified":"","lastSaved":{"at":"old"}})", {"G", "Ann"}, R"({"generator":"G"})"},
  };
  for (const auto& c : cases) {
    auto m = read_manifest(c.manifest);
    ASSERT_TRUE(m.ok()) << m.error();
    auto out = manifest_to_json(*m, c.who);
    ASSERT_TRUE(out.ok());
    auto written = json::parse(*out);
    ASSERT_TRUE(written.ok());
    // Only the two stamp keys are copied over. A key the writer left out stays out of stamp too,
    // so the expected text also checks its absence.
    json::Value stamp = json::Value::object();
    for (const char* key : {"generator", "lastSaved"}) {
      if (written->contains(key)) stamp[key] = (*written)[key];
    }
    EXPECT_EQ(json::to_compact(stamp), c.expected) << c.manifest;
  }
}

}  // namespace
