#include "ovra/task_runtime.h"

#include <cstdio>

namespace ovra {

std::string task_cancelled_text(uint64_t id) { return "task " + std::to_string(id) + " was cancelled"; }

std::string task_panicked_text(uint64_t id) { return "task " + std::to_string(id) + " panicked"; }

TaskRuntime::TaskRuntime(size_t max_threads) : max_threads_(max_threads == 0 ? 1 : max_threads) {}

TaskRuntime::~TaskRuntime() { shutdown(); }

uint64_t TaskRuntime::spawn(std::unique_ptr<Task> task) {
  uint64_t id = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    id = next_id_++;
    if (!stopping_) {
      queue_.push_back(Queued{id, std::move(task)});
      // Each queued task needs a worker of its own; a busy one may be
      // waiting on the user for minutes.
      if (queue_.size() > idle_ && workers_.size() < max_threads_) {
        workers_.emplace_back([this] { work(); });
      }
      wake_.notify_one();
      return id;
    }
  }
  try {
    task->cancel(id);
  } catch (...) {
    std::fprintf(stderr, "[ovradeck:warn] %s while being cancelled\n", task_panicked_text(id).c_str());
  }
  return id;
}

void TaskRuntime::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty()) return;  // stopping, nothing left to run
    Queued next = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      next.task->run(next.id);
    } catch (...) {
      // Command tasks answer their own failures; this only keeps the
      // worker alive when something past that boundary throws.
      std::fprintf(stderr, "[ovradeck:warn] %s\n", task_panicked_text(next.id).c_str());
    }
    next.task.reset();
    lock.lock();
  }
}

void TaskRuntime::shutdown() {
  std::deque<Queued> dropped;
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
    workers.swap(workers_);
  }
  wake_.notify_all();
  for (Queued& q : dropped) {
    try {
      q.task->cancel(q.id);
    } catch (...) {
      std::fprintf(stderr, "[ovradeck:warn] %s while being cancelled\n", task_panicked_text(q.id).c_str());
    }
  }
  for (std::thread& t : workers) t.join();
}

size_t TaskRuntime::threads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return workers_.size();
}

}  // namespace ovra
