// A shell of our own for command tests: a reply channel that records every
// answer (from any thread) and an application handle and window that do
// nothing but count.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ovra/command_call.h"
#include "ovra/json/value.h"

namespace ovra::testing {

struct Answer {
  enum Kind { json, bytes, reject } kind;
  std::string text;  // JSON text or the sentence
  Bytes payload;
};

// What one call received; shared by the channel and the test.
class Answers {
 public:
  void add(Answer a) {
    std::lock_guard<std::mutex> lock(mutex_);
    list_.push_back(std::move(a));
    changed_.notify_all();
  }
  std::vector<Answer> all() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return list_;
  }
  size_t count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return list_.size();
  }
  // The first answer, waiting for it up to a few seconds.
  bool wait(Answer& out) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(10), [&] { return !list_.empty(); })) return false;
    out = list_.front();
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Answer> list_;
};

class FakeReply final : public ReplyChannel {
 public:
  explicit FakeReply(std::shared_ptr<Answers> to) : to_(std::move(to)) {}
  void resolve_json(std::string json_text) override { to_->add({Answer::json, std::move(json_text), {}}); }
  void resolve_bytes(Bytes bytes) override { to_->add({Answer::bytes, {}, std::move(bytes)}); }
  void reject(std::string sentence) override { to_->add({Answer::reject, std::move(sentence), {}}); }

 private:
  std::shared_ptr<Answers> to_;
};

class FakeWindow final : public WindowHandle {
 public:
  std::string label() const override { return "main"; }
};

class FakeApp final : public AppHandle {
 public:
  void emit(const std::string&, const json::Value&) override { ++events; }
  void emit_to(const std::string&, const std::string&, const json::Value&) override { ++events; }
  void run_on_window_thread(std::function<void()> task) override { task(); }
  void exit(int status) override { exits.push_back(status); }
  int events = 0;
  std::vector<int> exits;
};

struct MadeCall {
  CommandCall call;
  std::shared_ptr<Answers> answers;
};

// A call as the shell would deliver it; `args` is the page's JSON text
// (read by the program's reader, so numbers keep how they were written).
inline MadeCall make_call(std::string name, const std::string& args_text,
                          std::shared_ptr<AppHandle> app = std::make_shared<FakeApp>()) {
  auto answers = std::make_shared<Answers>();
  CommandCall call;
  call.name = std::move(name);
  auto parsed = json::parse(args_text);
  call.args = parsed.ok() ? std::move(parsed).value() : json::Value();
  call.window = std::make_shared<FakeWindow>();
  call.app = std::move(app);
  call.reply = std::make_unique<FakeReply>(answers);
  return MadeCall{std::move(call), answers};
}

inline MadeCall make_bytes_call(std::string name, Bytes bytes) {
  MadeCall m = make_call(std::move(name), "null");
  m.call.args = std::move(bytes);
  return m;
}

}  // namespace ovra::testing
