// A value behind a lock that remembers a failure: when an exception escapes
// while the lock is held, the value may be half changed, so every later
// attempt to lock it is refused and the caller takes its "poisoned" road.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>

namespace ovra::watch {

template <class T>
class Locked {
 public:
  class Guard {
   public:
    Guard(Guard&& o) noexcept : owner_(o.owner_), lock_(std::move(o.lock_)), exceptions_(o.exceptions_) {
      o.owner_ = nullptr;
    }
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_ && std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
    }
    T& operator*() { return owner_->value_; }
    T* operator->() { return &owner_->value_; }

   private:
    friend class Locked;
    explicit Guard(Locked* owner) : owner_(owner), lock_(owner->mutex_), exceptions_(std::uncaught_exceptions()) {}
    Locked* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  Locked() = default;
  explicit Locked(T value) : value_(std::move(value)) {}

  // The lock, or nothing when an earlier holder failed inside it.
  std::optional<Guard> lock() {
    Guard g(this);
    if (poisoned_) return std::nullopt;
    return std::optional<Guard>(std::move(g));
  }

  // The lock whatever happened before: for taking the value apart at the
  // end, when half-changed data can do no more harm.
  Guard lock_even_if_poisoned() { return Guard(this); }

  void poison() { poisoned_ = true; }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_{};
};

}  // namespace ovra::watch
