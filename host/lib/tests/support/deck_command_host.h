// A command layer with only the deck state registered, called the way the
// page calls it, and a deck of the test's own opened in it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "command_fakes.h"
#include "ovra/app_state.h"
#include "ovra/deck_open.h"
#include "ovra/dispatch.h"

namespace ovra::testing {

struct DeckCommandHost {
  AppStateLock state;
  // Commands that run on a worker (the passes over a whole package) need one.
  TaskRuntime runtime{2};
  CommandHost host;
  DeckCommandHost() {
    host.states.app_state = &state;
    host.runtime = &runtime;
  }

  // The answer's JSON text, or "reject: " and the sentence.
  std::string call(const std::string& name, const std::string& args = "{}") {
    MadeCall m = make_call(name, args);
    EXPECT_TRUE(dispatch_command(std::move(m.call), host)) << name;
    Answer a;
    if (!m.answers->wait(a)) return "no answer";
    return (a.kind == Answer::reject ? "reject: " : "") + a.text;
  }

  // Grants the folder or package and makes it the open deck.
  void open(const std::string& path) {
    ASSERT_TRUE(grant_chosen_path(state, path).ok());
    auto info = load_presentation(path, state);
    ASSERT_TRUE(info.ok()) << info.error();
  }
};

}  // namespace ovra::testing
