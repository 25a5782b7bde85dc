#include "utils/after_due_timers.h"

#include <QThread>
#include <QTimer>
#include <utility>

void runAfterDueTimers(QObject* context, std::function<void()> step) {
  if (!context) return;
  if (context->thread() != QThread::currentThread()) {
    // A timer belongs to the thread that starts it: the context's thread starts it there.
    QMetaObject::invokeMethod(
        context, [context, step = std::move(step)]() mutable { runAfterDueTimers(context, step); },
        Qt::QueuedConnection);
    return;
  }
  // A timer object: the static zero-interval single shot is a posted call.
  auto* timer = new QTimer(context);  // the context owns it until it has fired
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, step = std::move(step)] {
    timer->deleteLater();
    step();
  });
  timer->start(0);
}
