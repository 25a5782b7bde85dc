#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// Ends the test program, naming the input, when the UI thread spends longer than the limit on
// one input: a hang cannot be interrupted on its own thread, but it must not pass unseen. The
// limit is generous, a hang detector and never a timing test.
class HangWatchdog {
 public:
  explicit HangWatchdog(std::chrono::milliseconds limit) : limit_(limit) {
    thread_ = std::thread([this] { watch(); });
  }
  ~HangWatchdog() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  HangWatchdog(const HangWatchdog&) = delete;
  HangWatchdog& operator=(const HangWatchdog&) = delete;

  // Starts timing one input; `what` is printed if it hangs.
  void arm(std::string what) {
    {
      std::lock_guard lock(mutex_);
      what_ = std::move(what);
      deadline_ = std::chrono::steady_clock::now() + limit_;
      armed_ = true;
    }
    wake_.notify_all();
  }
  void disarm() {
    std::lock_guard lock(mutex_);
    armed_ = false;
  }

  // Runs `step` under the limit.
  template <typename Step>
  void run(std::string what, Step&& step) {
    arm(std::move(what));
    step();
    disarm();
  }

 private:
  void watch() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
      if (!armed_) {
        wake_.wait(lock);
        continue;
      }
      const auto deadline = deadline_;
      if (wake_.wait_until(lock, deadline) != std::cv_status::timeout) continue;
      if (!armed_ || stop_ || deadline_ != deadline) continue;
      std::fprintf(stderr, "\nHANG: over %lld ms on one input:\n%s\n",
                   static_cast<long long>(limit_.count()), what_.c_str());
      std::fflush(stderr);
      std::_Exit(3);
    }
  }

  const std::chrono::milliseconds limit_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::string what_;
  std::chrono::steady_clock::time_point deadline_;
  bool armed_ = false;
  bool stop_ = false;
};
