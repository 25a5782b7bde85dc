#pragma once

#include <QObject>
#include <functional>

// Runs `step` on the event loop of the context's thread once the timers already due there have run,
// unless `context` is gone first. A posted call (QTimer::singleShot(0), a queued invoke) runs
// before those timers, so a chain of posted slices of work holds every timer back until the
// chain ends; slices chained through this give the timers their turn between any two.
void runAfterDueTimers(QObject* context, std::function<void()> step);
