// The deck lane: one thread on which the synchronous commands that lock the
// deck state run, one after another in the order they came. Such a command
// may rewrite the whole package (seconds for a deck full of media), and the
// window thread must not wait for that. The window's start-up makes the
// one lane; without it (the tests, the command line) those commands run on
// the calling thread as before.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace ovra {

class DeckLane {
 public:
  // One command's run. It answers its own call.
  class Job {
   public:
    virtual ~Job() = default;
    virtual void run() = 0;
  };

  DeckLane();
  // Finishes: see finish().
  ~DeckLane();
  DeckLane(const DeckLane&) = delete;
  DeckLane& operator=(const DeckLane&) = delete;

  // Queues the job behind those before it and returns at once. Once the
  // lane's thread has ended, the job runs on the calling thread before
  // this returns.
  void push(std::unique_ptr<Job> job);

  // Runs every job still queued, then ends the lane's thread: a save the
  // page asked for before its window closed is still written. Must not be
  // called from a job.
  void finish();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::unique_ptr<Job>> queue_;
  bool finishing_ = false;
  // The thread has run its last job; what comes now runs on its caller.
  bool ended_ = false;
  std::thread thread_;
};

}  // namespace ovra
