// The async runtime that asynchronous commands run on: a pool of worker
// threads that grows while every worker is busy, so a task that waits (a
// dialog, the network, the sign-in listener) never holds up another one.
//
// Every task gets an id when it is spawned. A task that the runtime drops
// before it ran ends with "task {id} was cancelled"; one whose work throws
// ends with "task {id} panicked". Those are the texts a body passes on when
// the work it waited for ended without a result.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "ovra/result.h"

namespace ovra {

namespace task_detail {
template <class R>
struct Settled {
  using type = Result<R>;
};
template <class X>
struct Settled<Result<X>> {
  using type = Result<X>;
};
}  // namespace task_detail

std::string task_cancelled_text(uint64_t id);
std::string task_panicked_text(uint64_t id);

class TaskRuntime {
 public:
  // One unit of work. Exactly one of `run` and `cancel` is called, once.
  class Task {
   public:
    virtual ~Task() = default;
    virtual void run(uint64_t id) = 0;
    // The runtime stopped before the task started.
    virtual void cancel(uint64_t id) = 0;
  };

  // At most `max_threads` workers run at once; further tasks wait in turn.
  explicit TaskRuntime(size_t max_threads = 64);
  // Stops: see shutdown().
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  // Queues the task and returns its id at once. After shutdown() the task
  // is cancelled before this returns.
  uint64_t spawn(std::unique_ptr<Task> task);

  template <class Run, class Cancel>
  uint64_t spawn(Run run, Cancel cancel) {
    return spawn(std::make_unique<FnTask<Run, Cancel>>(std::move(run), std::move(cancel)));
  }

  // Runs `work` as a task of its own and waits for it on the calling
  // thread: its value (a Result given back as it is), or the cancelled or
  // panicked text.
  template <class F>
  auto run_blocking(F work) -> typename task_detail::Settled<std::invoke_result_t<F&>>::type;

  // Cancels every task that has not started and waits for the running
  // ones to end. Must not be called from inside a task.
  void shutdown();

  // Workers started so far (they stay for reuse).
  size_t threads() const;

 private:
  template <class Run, class Cancel>
  class FnTask final : public Task {
   public:
    FnTask(Run r, Cancel c) : run_(std::move(r)), cancel_(std::move(c)) {}
    void run(uint64_t id) override { run_(id); }
    void cancel(uint64_t id) override { cancel_(id); }

   private:
    Run run_;
    Cancel cancel_;
  };

  struct Queued {
    uint64_t id;
    std::unique_ptr<Task> task;
  };

  void work();

  const size_t max_threads_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Queued> queue_;
  std::vector<std::thread> workers_;
  size_t idle_ = 0;
  uint64_t next_id_ = 1;
  bool stopping_ = false;
};

namespace task_detail {

// Where a blocking task leaves its outcome for the thread waiting on it.
template <class R>
class Slot {
 public:
  void set(R r) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!outcome_) outcome_.emplace(std::move(r));
    done_.notify_all();
  }
  R wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return outcome_.has_value(); });
    return std::move(*outcome_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  std::optional<R> outcome_;
};

}  // namespace task_detail

template <class F>
auto TaskRuntime::run_blocking(F work) -> typename task_detail::Settled<std::invoke_result_t<F&>>::type {
  using Out = typename task_detail::Settled<std::invoke_result_t<F&>>::type;
  static_assert(!std::is_void_v<std::invoke_result_t<F&>>, "the work gives a value (Status for none)");
  auto slot = std::make_shared<task_detail::Slot<Out>>();
  spawn(
      [slot, work = std::move(work)](uint64_t id) mutable {
        try {
          slot->set(Out(work()));
        } catch (...) {
          slot->set(Out(fail(task_panicked_text(id))));
        }
      },
      [slot](uint64_t id) { slot->set(Out(fail(task_cancelled_text(id)))); });
  return slot->wait();
}

}  // namespace ovra
