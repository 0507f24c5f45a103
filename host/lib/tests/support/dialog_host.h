// A command layer with the deck state and a task runtime, whose dialogs
// are answered in code: the test says what the user picks, and sees every
// dialog the commands asked for.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_fakes.h"
#include "ovra/app_state.h"
#include "ovra/deck_open.h"
#include "ovra/dispatch.h"
#include "ovra/task_runtime.h"

namespace ovra::testing {

using Picked = Result<std::optional<std::string>>;

class DialogApp final : public AppHandle {
 public:
  // What the user does in the next dialog; cancels when unset.
  std::function<Picked()> answer;
  std::vector<OpenDialogRequest> opened;
  std::vector<SaveDialogRequest> saved;

  void emit(const std::string&, const json::Value&) override {}
  void emit_to(const std::string&, const std::string&, const json::Value&) override {}
  void run_on_window_thread(std::function<void()> task) override { task(); }
  void exit(int) override {}
  Picked pick_path(const OpenDialogRequest& request) override {
    opened.push_back(request);
    return answer ? answer() : Picked(std::optional<std::string>());
  }
  Picked save_path(const SaveDialogRequest& request) override {
    saved.push_back(request);
    return answer ? answer() : Picked(std::optional<std::string>());
  }
  size_t dialogs() const { return opened.size() + saved.size(); }

  void choose(const std::string& path) {
    answer = [path] { return Picked(std::optional<std::string>(path)); };
  }
  void cancel() {
    answer = [] { return Picked(std::optional<std::string>()); };
  }
};

struct DialogHost {
  AppStateLock state;
  TaskRuntime runtime;
  CommandHost host;
  std::shared_ptr<DialogApp> app = std::make_shared<DialogApp>();

  DialogHost() {
    host.states.app_state = &state;
    host.runtime = &runtime;
  }

  // The answer's JSON text, or "reject: " and the sentence.
  std::string call(const std::string& name, const std::string& args = "{}") {
    MadeCall m = make_call(name, args, app);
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
