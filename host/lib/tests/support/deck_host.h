// A command host holding one deck state, called by command name the way the
// page calls it. An answer reads as its JSON text, or "reject: {sentence}".
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "command_fakes.h"
#include "ovra/app_state.h"
#include "ovra/dispatch.h"

namespace ovra::testing {

struct DeckHost {
  AppStateLock state;
  CommandHost host;
  DeckHost() { host.states.app_state = &state; }

  std::string call(const std::string& name, const std::string& args = "{}") {
    MadeCall m = make_call(name, args);
    EXPECT_TRUE(dispatch_command(std::move(m.call), host)) << name;
    Answer a;
    if (!m.answers->wait(a)) return "no answer";
    return (a.kind == Answer::reject ? "reject: " : "") + a.text;
  }

  void grant(const std::string& path) { ASSERT_TRUE(grant_chosen_path(state, path).ok()); }
};

// The text as a JSON string literal, for building arguments.
inline std::string json_quoted(const std::string& text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

}  // namespace ovra::testing
