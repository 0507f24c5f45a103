// A state shared by commands behind one lock that remembers a failure: when
// an exception escapes a body while it holds the lock, the state is marked
// poisoned for the rest of the process and every later lock attempt answers
// "poisoned lock: another task failed inside" instead of handing out data
// that may be half changed.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>

#include "ovra/result.h"

namespace ovra {

inline constexpr const char* kPoisonedLock = "poisoned lock: another task failed inside";

template <class T>
class SharedState {
 public:
  class Guard {
   public:
    Guard(Guard&& o) noexcept
        : owner_(o.owner_), lock_(std::move(o.lock_)), exceptions_(o.exceptions_) {
      o.owner_ = nullptr;
    }
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_ && std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
    }
    T& operator*() { return owner_->value_; }
    T* operator->() { return &owner_->value_; }

   private:
    friend class SharedState;
    explicit Guard(SharedState* owner)
        : owner_(owner), lock_(owner->mutex_), exceptions_(std::uncaught_exceptions()) {}
    Guard(SharedState* owner, std::unique_lock<std::mutex> held)
        : owner_(owner), lock_(std::move(held)), exceptions_(std::uncaught_exceptions()) {}
    SharedState* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  SharedState() = default;
  explicit SharedState(T value) : value_(std::move(value)) {}

  // The lock, or the poisoned-lock sentence.
  Result<Guard> lock() {
    Guard g(this);
    if (poisoned_) return fail(kPoisonedLock);
    return Result<Guard>(std::move(g));
  }

  // The lock when nobody holds it, else nothing: for a thread that must
  // not wait, such as the window's.
  std::optional<Guard> try_lock() {
    std::unique_lock<std::mutex> held(mutex_, std::try_to_lock);
    if (!held.owns_lock() || poisoned_) return std::nullopt;
    return Guard(this, std::move(held));
  }

  // The lock whatever happened before: for taking the value apart at the
  // end, when half-changed data can do no more harm.
  Guard lock_even_if_poisoned() { return Guard(this); }

  bool poisoned() const { return poisoned_; }
  // For the command layer: a body that failed in a way it could not report
  // while holding the lock.
  void poison() { poisoned_ = true; }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_{};
};

}  // namespace ovra
