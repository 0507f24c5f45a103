// The unbounded channel of ids from the folder notifier's handler and the
// poll thread to the event thread. Several senders, one receiver; it closes
// for the receiver when the last sender is gone, and a send fails once the
// receiver is gone.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace ovra::watch {

struct Notice {
  std::string id;
  // Examine at once instead of after the quiet period: a check the page
  // asked for.
  bool now = false;
};

class NoticeChannel {
  struct Core {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Notice> queue;
    size_t senders = 0;
    bool receiver_gone = false;
  };

 public:
  class Sender {
   public:
    Sender() = default;
    explicit Sender(std::shared_ptr<Core> core) : core_(std::move(core)) { join(); }
    Sender(const Sender& o) : core_(o.core_) { join(); }
    Sender(Sender&& o) noexcept : core_(std::move(o.core_)) {}
    Sender& operator=(Sender o) noexcept {
      std::swap(core_, o.core_);
      return *this;
    }
    ~Sender() {
      if (!core_) return;
      std::lock_guard<std::mutex> lock(core_->mutex);
      if (--core_->senders == 0) core_->arrived.notify_all();
    }

    // False once the receiver is gone.
    bool send(Notice notice) const {
      if (!core_) return false;
      std::lock_guard<std::mutex> lock(core_->mutex);
      if (core_->receiver_gone) return false;
      core_->queue.push_back(std::move(notice));
      core_->arrived.notify_one();
      return true;
    }

   private:
    void join() {
      if (!core_) return;
      std::lock_guard<std::mutex> lock(core_->mutex);
      ++core_->senders;
    }
    std::shared_ptr<Core> core_;
  };

  class Receiver {
   public:
    enum class Got { notice, timeout, closed };

    explicit Receiver(std::shared_ptr<Core> core) : core_(std::move(core)) {}
    Receiver(Receiver&&) noexcept = default;
    ~Receiver() {
      if (!core_) return;
      std::lock_guard<std::mutex> lock(core_->mutex);
      core_->receiver_gone = true;
      core_->queue.clear();
    }

    // Waits at most `timeout` for a notice. Notices already queued are
    // delivered before a closed channel is reported.
    Got receive(std::chrono::steady_clock::duration timeout, Notice& out) {
      std::unique_lock<std::mutex> lock(core_->mutex);
      bool ready = core_->arrived.wait_for(lock, timeout, [&] { return !core_->queue.empty() || core_->senders == 0; });
      if (!core_->queue.empty()) {
        out = std::move(core_->queue.front());
        core_->queue.pop_front();
        return Got::notice;
      }
      return ready ? Got::closed : Got::timeout;
    }

    // A notice already waiting, without waiting for one.
    std::optional<Notice> try_receive() {
      std::lock_guard<std::mutex> lock(core_->mutex);
      if (core_->queue.empty()) return std::nullopt;
      Notice n = std::move(core_->queue.front());
      core_->queue.pop_front();
      return n;
    }

   private:
    std::shared_ptr<Core> core_;
  };

  // A new channel: its receiver and a first sender.
  static std::pair<Sender, Receiver> open() {
    auto core = std::make_shared<Core>();
    return {Sender(core), Receiver(core)};
  }
};

}  // namespace ovra::watch
