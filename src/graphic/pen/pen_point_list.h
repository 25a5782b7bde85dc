#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "graphic/pen/pen_point.h"

// The samples of a stroke, stored once and shared copy-on-write: a recording on another thread
// holds the samples as they were through share(), and a change made here meanwhile copies them
// first. Reading never copies.
class PenPointList {
 public:
  using const_iterator = std::vector<PenPoint>::const_iterator;

  PenPointList() = default;
  PenPointList(std::vector<PenPoint> points) { assign(std::move(points)); }
  PenPointList(std::initializer_list<PenPoint> points) { assign(std::vector<PenPoint>(points)); }
  PenPointList& operator=(std::vector<PenPoint> points) {
    assign(std::move(points));
    return *this;
  }
  PenPointList& operator=(std::initializer_list<PenPoint> points) {
    assign(std::vector<PenPoint>(points));
    return *this;
  }
  // A copy of the list owns its samples: it never changes with this one.
  PenPointList(const PenPointList& other) { assign(other.vector()); }
  PenPointList& operator=(const PenPointList& other) {
    if (this != &other) assign(other.vector());
    return *this;
  }
  PenPointList(PenPointList&&) noexcept = default;
  PenPointList& operator=(PenPointList&&) noexcept = default;

  const std::vector<PenPoint>& vector() const { return data_ ? *data_ : none(); }
  operator const std::vector<PenPoint>&() const { return vector(); }
  size_t size() const { return vector().size(); }
  bool empty() const { return vector().empty(); }
  const PenPoint& operator[](size_t i) const { return vector()[i]; }
  const PenPoint& front() const { return vector().front(); }
  const PenPoint& back() const { return vector().back(); }
  const_iterator begin() const { return vector().begin(); }
  const_iterator end() const { return vector().end(); }

  void push_back(const PenPoint& p) { mutableVector().push_back(p); }
  void reserve(size_t n) { mutableVector().reserve(n); }
  void clear() { data_.reset(); }
  // Samples shared with another list stay as they are: trimming them would copy them whole.
  void shrink_to_fit() {
    if (data_ && data_.use_count() == 1 && data_->capacity() != data_->size())
      mutableVector().shrink_to_fit();
  }

  // The samples as they are now, for a reader on another thread; they stay as they are.
  std::shared_ptr<const std::vector<PenPoint>> share() const { return data_; }
  // A list holding the same samples without copying them: a change to either copies them first,
  // so neither ever sees the other's.
  PenPointList sharedCopy() const {
    PenPointList out;
    out.data_ = data_;
    return out;
  }
  // Whether both hold the very same samples.
  bool sharesWith(const PenPointList& other) const { return data_ && data_ == other.data_; }

 private:
  static const std::vector<PenPoint>& none() {
    static const std::vector<PenPoint> kNone;
    return kNone;
  }
  void assign(std::vector<PenPoint> points) {
    data_ = std::make_shared<std::vector<PenPoint>>(std::move(points));
  }
  std::vector<PenPoint>& mutableVector() {
    if (!data_) {
      data_ = std::make_shared<std::vector<PenPoint>>();
    } else if (data_.use_count() > 1) {
      data_ = std::make_shared<std::vector<PenPoint>>(*data_);
    } else {
      // The last reader elsewhere has let go: its reads come before these writes.
      std::atomic_thread_fence(std::memory_order_acquire);
    }
    return *data_;
  }

  std::shared_ptr<std::vector<PenPoint>> data_;
};
