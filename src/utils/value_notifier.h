#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>

// A value that tells its listeners when it changes. A listener stays registered as long as the
// Subscription that listen() returned lives; either side may go first.
template <typename T>
class ValueNotifier {
  using Listener = std::function<void(const T&)>;
  using Listeners = std::map<int, Listener>;

 public:
  class Subscription {
   public:
    Subscription() = default;
    Subscription(std::weak_ptr<Listeners> listeners, int id)
        : listeners_(std::move(listeners)), id_(id) {}
    Subscription(Subscription&& o) noexcept : listeners_(std::move(o.listeners_)), id_(o.id_) {
      o.listeners_.reset();
    }
    Subscription& operator=(Subscription&& o) noexcept {
      if (this != &o) {
        cancel();
        listeners_ = std::move(o.listeners_);
        id_ = o.id_;
        o.listeners_.reset();
      }
      return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    // The notifier still exists and this subscription is registered with it.
    bool active() const {
      auto l = listeners_.lock();
      return l && l->count(id_);
    }

    void cancel() {
      if (auto l = listeners_.lock()) l->erase(id_);
      listeners_.reset();
    }

   private:
    std::weak_ptr<Listeners> listeners_;
    int id_ = 0;
  };

  explicit ValueNotifier(T initial = T{}) : value_(std::move(initial)) {}

  const T& value() const { return value_; }

  // Listeners hear only real changes.
  void setValue(T value) {
    if (value == value_) return;
    value_ = std::move(value);
    const Listeners snapshot = *listeners_;  // a listener may subscribe or cancel while told
    for (const auto& [id, listener] : snapshot) {
      if (listeners_->count(id)) listener(value_);
    }
  }

  // Listening does not change the value: a const notifier may be listened to.
  [[nodiscard]] Subscription listen(Listener listener) const {
    const int id = nextId_++;
    listeners_->emplace(id, std::move(listener));
    return Subscription(listeners_, id);
  }

 private:
  T value_;
  std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
  mutable int nextId_ = 1;
};
