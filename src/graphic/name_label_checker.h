#pragma once

#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "graphic/f_graphic.h"

class FPage;

// Retires a page's name labels a while after they were drawn. It watches the store's own label
// list (the same object) and runs every 10 ms while there are labels.
class NameLabelChecker {
 public:
  NameLabelChecker(FPage* page, std::vector<FGraphicPtr>& labels);
  ~NameLabelChecker();
  NameLabelChecker(const NameLabelChecker&) = delete;
  NameLabelChecker& operator=(const NameLabelChecker&) = delete;

  void startIfNecessary();
  // Stops when running with nothing left to watch.
  void stopImmediately();
  void release();
  bool isRunning() const { return running_; }

 private:
  void arm();
  void _run();

  bool running_ = false;
  std::unique_ptr<QTimer> timer_;
  FPage* page_;  // the owner of the store that owns this checker
  std::vector<std::string> handledIds_;
  std::vector<FGraphicPtr>& labels_;
};
