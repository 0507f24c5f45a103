/*
 * Checks glob patterns that match a file extension in whatever casing. Each pattern is compared as
 * text and then run through fnmatch, so both its spelling and its effect are held.
 */
#include <fnmatch.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ovra/window/dialog_patterns.h"

namespace {

TEST(DialogPatterns, EveryCasingOfTheExtensionMatches) {
  struct Case {
    const char* extension;
    const char* pattern;
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
  };
  // A letter becomes a set of its two cases; the 3 of mp3 has none and stands bare. The pattern
  // asks for a dot, which hides the name pptx, and for nothing after the extension, which hides
  // talk.pptx.bak.
  const std::vector<Case> cases = {
      {"pptx", "*.[pP][pP][tT][xX]", {"talk.pptx", "TALK.PPTX", "Talk.PpTx"}, {"talk.ppt", "talk.pptx.bak", "pptx"}},
      {"ovdk", "*.[oO][vV][dD][kK]", {"a.ovdk", "B.OVDK"}, {"a.odsl"}},
      {"odsl", "*.[oO][dD][sS][lL]", {"deck.ODSL"}, {"deck.ovdk"}},
      {"mp3", "*.[mM][pP]3", {"x.MP3", "x.mp3"}, {"x.mp4"}},
  };
  for (const auto& c : cases) {
    std::string p = ovra::window::any_case_pattern(c.extension);
    EXPECT_EQ(p, c.pattern);
    for (const char* name : c.shown) EXPECT_EQ(fnmatch(p.c_str(), name, 0), 0) << p << " " << name;
    for (const char* name : c.hidden) EXPECT_NE(fnmatch(p.c_str(), name, 0), 0) << p << " " << name;
  }
}

}  // namespace
