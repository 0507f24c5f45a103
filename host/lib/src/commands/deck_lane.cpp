#include "ovra/deck_lane.h"

#include <cstdio>
#include <exception>
#include <utility>

namespace ovra {

namespace {

void run_job(DeckLane::Job& job) {
  // A job answers its own call, exceptions included; one that still throws
  // must not end the lane, and with it every later command.
  try {
    job.run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "[ovradeck:warn] a command on the deck lane failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "[ovradeck:warn] a command on the deck lane failed\n");
  }
}

}  // namespace

DeckLane::DeckLane() : thread_([this] { work(); }) {}

DeckLane::~DeckLane() { finish(); }

void DeckLane::push(std::unique_ptr<Job> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!ended_) {
      queue_.push_back(std::move(job));
      wake_.notify_one();
      return;
    }
  }
  run_job(*job);
}

void DeckLane::finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finishing_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void DeckLane::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return finishing_ || !queue_.empty(); });
    if (queue_.empty()) {
      ended_ = true;
      return;
    }
    std::unique_ptr<Job> job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    run_job(*job);
    job.reset();
    lock.lock();
  }
}

}  // namespace ovra
