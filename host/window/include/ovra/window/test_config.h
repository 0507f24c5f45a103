// What an end-to-end test may change about the shell, read only when the
// program runs with "--automation" (WebDriver's mode, never a user's): the
// file named by OVRADECK_TEST_CONFIG, a JSON object with
//   "updater": {"publicKey": base64 of a minisign key file,
//               "caFile": certificates to trust for the feed},
//   "refuseTitlebar": true   (the integrated title bar's install fails),
//   "clocks": {window label: "held" or "running"}   (those windows' pages
//                get a clock the test holds and moves, held from the start
//                or running until held: host/window/page-api/test-clock.js).
// A test makes its own key pair and certificate authority; the program's
// own key and the system's certificates serve everywhere else.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <map>

#include "ovra/result.h"

namespace ovra::window {

inline constexpr const char* kTestConfigVariable = "OVRADECK_TEST_CONFIG";
// Set (to anything) under --automation: the web view records from the
// engine's test microphone, which plays a steady tone.
inline constexpr const char* kTestMicrophoneVariable = "OVRADECK_TEST_MICROPHONE";
// Set to "1", in any mode: the pages' console lines are written to standard
// output, as the end-to-end checks read them. A person who starts the
// program sees none.
inline constexpr const char* kPageConsoleVariable = "OVRADECK_PAGE_CONSOLE";

struct TestConfig {
  std::optional<std::string> update_key;
  std::string ca_file;
  bool refuse_titlebar = false;
  // Window label -> whether its pages' clock is held from the start.
  std::map<std::string, bool> clocks;
};

// Unknown keys are ignored; a key of the wrong type is refused.
Result<TestConfig> read_test_config(std::string_view text);

}  // namespace ovra::window
