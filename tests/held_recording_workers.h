#pragma once

#include <QSemaphore>
#include <QThreadPool>
#include <initializer_list>
#include <memory>

#include "painter/f_cache_renderer.h"

// Keeps every recording worker busy until released, so that a recording started meanwhile (of
// the whole page or of areas) stays pending however fast the machine is.
class HeldRecordingWorkers {
 public:
  HeldRecordingWorkers()
      : HeldRecordingWorkers({FCacheRenderer::recordingPool(), FCacheRenderer::areaPool()}) {}
  // Those of these pools only.
  explicit HeldRecordingWorkers(std::initializer_list<QThreadPool*> pools)
      : gates_(std::make_shared<Gates>()) {
    for (QThreadPool* pool : pools) {
      const int count = pool->maxThreadCount();
      for (int i = 0; i < count; ++i)
        pool->start([gates = gates_] {
          gates->started.release();
          gates->gate.acquire();
        });
      count_ += count;
    }
    gates_->started.acquire(count_);
  }
  ~HeldRecordingWorkers() { release(); }
  HeldRecordingWorkers(const HeldRecordingWorkers&) = delete;
  HeldRecordingWorkers& operator=(const HeldRecordingWorkers&) = delete;
  void release() {
    gates_->gate.release(count_);
    count_ = 0;
  }

 private:
  // Shared with the workers: a woken worker may still be inside acquire() when this is gone.
  struct Gates {
    QSemaphore started;
    QSemaphore gate;
  };
  std::shared_ptr<Gates> gates_;
  int count_ = 0;
};
