/*
 * Runs a polling loop in two steps on a single-shot timer and deletes name labels that have
 * outlived their time. startIfNecessary arms _run, which gathers the expired labels, retires each
 * through a delete action on the page and arms afterCheck; that either releases the checker, when
 * the label list is empty, or arms _run again. The running flag governs the loop: a step re-arms
 * only while it is set. Being a QTimer, the timer fires only in a thread with an event loop.
 */
#include "page/name_label_checker.h"

#include <QDebug>
#include <algorithm>
#include <exception>

#include "action/f_action_app_generator.h"
#include "action/f_action_delete.h"
#include "action/f_action_type.h"
#include "graphic/f_graphic_name_label.h"
#include "model/global_data_manager.h"
#include "model/json_types.h"
#include "model/utils.h"
#include "page/f_page.h"

namespace {

NameLabelChecker::Clock& clockSlot() {
  static NameLabelChecker::Clock clock;
  return clock;
}

}  // namespace

void NameLabelChecker::setClock(Clock clock) { clockSlot() = std::move(clock); }

int64_t NameLabelChecker::now() {
  const auto& clock = clockSlot();
  return clock ? clock() : Utils::getCurrentTS();
}

NameLabelChecker::NameLabelChecker(FPage* page, std::vector<FGraphicPtr>& labels)
    : timer_(std::make_unique<QTimer>()), page_(page), labels_(labels) {
  timer_->setSingleShot(true);
  // Calls whichever step arm() stored last. The timer is owned by this object, so the captured
  // pointer cannot outlive it.
  QObject::connect(timer_.get(), &QTimer::timeout, [this] { (this->*next_)(); });
}

NameLabelChecker::~NameLabelChecker() = default;

void NameLabelChecker::startIfNecessary() {
  if (running_) return;
  running_ = true;
  handledIds_.clear();
  qDebug().noquote() << "-------- nameLabel checker startIfNecessary 创建了新的thread (Timer)";
  arm(&NameLabelChecker::_run);
}

void NameLabelChecker::stopImmediately() {
  if (running_ && labels_.empty()) release();
}

void NameLabelChecker::release() {
  running_ = false;
  handledIds_.clear();
  qDebug().noquote() << "-------- nameLabel checker release";
  timer_->stop();
}

void NameLabelChecker::arm(void (NameLabelChecker::*step)()) {
  next_ = step;
  // Starting a timer that is already active restarts it, so at most one step is pending.
  timer_->start(kWaitMs);
}

void NameLabelChecker::_run() {
  if (!running_) return;
  try {
    const int64_t t = now();
    // Our own list: retiring a label may change the store's list while we go.
    std::vector<FGraphicPtr> expired;
    for (const auto& g : labels_) {
      const auto* label = dynamic_cast<const FGraphicNameLabel*>(g.get());
      // A label that has not been drawn yet does not expire. The limit itself is still allowed:
      // with ts 1000 a label stays at 4000 and goes at 4001.
      if (!label || !label->drawn || t - label->ts <= kLifetimeMs) continue;
      if (std::find(expired.begin(), expired.end(), g) == expired.end()) expired.push_back(g);
    }
    for (const auto& label : expired) {
      // An id retired earlier in this run is not deleted a second time, even if its label is still
      // listed.
      if (std::find(handledIds_.begin(), handledIds_.end(), label->gid) != handledIds_.end()) {
        if (running_ && labels_.empty()) release();
        continue;
      }
      handledIds_.push_back(label->gid);
      retire(label);
    }
  } catch (const std::exception& e) {
    qDebug().noquote() << QStringLiteral("-------- nameLabel Error in NameLabelChecker: %1\n")
                              .arg(QString::fromUtf8(e.what()));
  }
  // The check may have released the checker (its page was reset meanwhile).
  if (running_) arm(&NameLabelChecker::afterCheck);
}

void NameLabelChecker::afterCheck() {
  stopImmediately();
  if (running_) arm(&NameLabelChecker::_run);
}

void NameLabelChecker::retire(const std::shared_ptr<FGraphic>& label) {
  // Cleared before the early returns below, so the flag is off even when no delete action can be
  // made.
  label->shown = false;
  // The lock gives null when no shared_ptr owns the page any more, as during its destruction; an
  // action must not be built on it then.
  const auto page = page_ ? page_->weak_from_this().lock() : nullptr;
  if (!page) return;
  const auto action =
      std::dynamic_pointer_cast<FActionDelete>(FActionAppGenerator::instanceApp()._generateAction(
          FActionType::action_delete, page, GlobalDataManager::instance().userInfo));
  if (!action) return;
  // A local clean-up: the peers retire their own labels.
  action->isSend2Remote = false;
  action->setGraphics({label});
  action->start();
  action->doing();
  // The delete takes the label off the cached picture in its own area.
  action->end(Json{{"isDeleteGraphic", true}});
}
