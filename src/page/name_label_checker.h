#pragma once

#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphic/f_graphic.h"

class FPage;

// Retires a page's name labels once they have been on screen for more than 3 s, through a
// local delete action. It watches the store's own label list (the same object) and, while
// running, checks, waits 10 ms, sees whether it may stop, and waits 10 ms again.
class NameLabelChecker {
 public:
  static constexpr int64_t kLifetimeMs = 3000;
  static constexpr int kWaitMs = 10;
  using Clock = std::function<int64_t()>;  // epoch milliseconds

  NameLabelChecker(FPage* page, std::vector<FGraphicPtr>& labels);
  ~NameLabelChecker();
  NameLabelChecker(const NameLabelChecker&) = delete;
  NameLabelChecker& operator=(const NameLabelChecker&) = delete;

  void startIfNecessary();
  // Stops when running with nothing left to watch.
  void stopImmediately();
  void release();
  bool isRunning() const { return running_; }

  // The clock of the label rules (3 s on screen, 3.1 s between requests); tests set their own,
  // an empty function brings back the real one.
  static void setClock(Clock clock);
  static int64_t now();

 private:
  void arm(void (NameLabelChecker::*step)());
  // One check: retires the expired labels, then waits before afterCheck.
  void _run();
  void afterCheck();
  void retire(const std::shared_ptr<FGraphic>& label);

  bool running_ = false;
  std::unique_ptr<QTimer> timer_;
  void (NameLabelChecker::*next_)() = &NameLabelChecker::_run;
  FPage* page_;  // the owner of the store that owns this checker
  std::vector<std::string> handledIds_;
  std::vector<FGraphicPtr>& labels_;
};
