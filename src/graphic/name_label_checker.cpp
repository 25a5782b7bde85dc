/*
 * Polls the label list with a single-shot timer that each run arms again while labels remain.
 * Starting twice is harmless, as running_ guards it, and release ends the cycle by clearing that
 * flag and stopping the timer.
 */
#include "graphic/name_label_checker.h"

#include <QDebug>

NameLabelChecker::NameLabelChecker(FPage* page, std::vector<FGraphicPtr>& labels)
    : timer_(std::make_unique<QTimer>()), page_(page), labels_(labels) {
  timer_->setSingleShot(true);
  QObject::connect(timer_.get(), &QTimer::timeout, [this] { _run(); });
}

NameLabelChecker::~NameLabelChecker() = default;

void NameLabelChecker::startIfNecessary() {
  if (running_) return;
  running_ = true;
  handledIds_.clear();
  qDebug().noquote() << "-------- nameLabel checker startIfNecessary 创建了新的thread (Timer)";
  arm();
}

void NameLabelChecker::stopImmediately() {
  // Labels still in the list keep the checker running.
  if (running_ && labels_.empty()) release();
}

void NameLabelChecker::release() {
  running_ = false;
  handledIds_.clear();
  qDebug().noquote() << "-------- nameLabel checker release";
  timer_->stop();
}

void NameLabelChecker::arm() { timer_->start(10); }

void NameLabelChecker::_run() {
  if (!running_) return;
  // Retiring expired labels comes with the labels themselves.
  stopImmediately();
  // Read again because stopImmediately may have just cleared it.
  if (running_) arm();
}
