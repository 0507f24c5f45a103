/*
 * Pushes small lambdas into a job lane and checks what they leave behind. Jobs must run in push
 * order on a thread other than the pusher's, finish() must not return before the queued jobs have
 * run, and a throwing job must not stop those behind it. The tests read their results only after
 * finish(), which is what makes those reads meaningful.
 */
#include "ovra/deck_lane.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

using namespace ovra;

namespace {

class Step final : public DeckLane::Job {
 public:
  explicit Step(std::function<void()> f) : f_(std::move(f)) {}
  void run() override { f_(); }

 private:
  std::function<void()> f_;
};

std::unique_ptr<DeckLane::Job> step(std::function<void()> f) { return std::make_unique<Step>(std::move(f)); }

TEST(DeckLane, JobsRunOneAfterAnotherInTheirOrderOffTheCaller) {
  std::mutex m;
  std::string order;
  bool elsewhere = true;
  const std::thread::id caller = std::this_thread::get_id();
  {
    DeckLane lane;
    for (char c : std::string("abcdefgh")) {
      lane.push(step([&, c] {
        std::lock_guard<std::mutex> g(m);
        order += c;
        elsewhere = elsewhere && std::this_thread::get_id() != caller;
      }));
    }
    lane.finish();
  }
  EXPECT_EQ(order, "abcdefgh");
  EXPECT_TRUE(elsewhere);
}

TEST(DeckLane, FinishingRunsWhatIsQueuedAndLaterJobsRunOnTheCaller) {
  DeckLane lane;
  int done = 0;
  lane.push(step([&] { std::this_thread::yield(); ++done; }));
  lane.push(step([&] { ++done; }));
  lane.finish();
  EXPECT_EQ(done, 2);
  std::thread::id ran;
  // The lane is already finished, so this push runs the job before it returns, and ran can be
  // compared at once.
  lane.push(step([&] { ran = std::this_thread::get_id(); }));
  EXPECT_EQ(ran, std::this_thread::get_id());
}

TEST(DeckLane, AJobThatThrowsDoesNotEndTheLane) {
  DeckLane lane;
  bool after = false;
  lane.push(step([] { throw std::runtime_error("broken"); }));
  lane.push(step([&] { after = true; }));
  lane.finish();
  EXPECT_TRUE(after);
}

}  // namespace
