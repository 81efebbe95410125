#pragma once

// Broadcast streams: any number of listeners; each gets only what was added after it
// subscribed, in later turns, in the order added. Error events go to the listener's
// error handler, or to the unhandled-error report when it has none. Closing delivers the
// end; a listener that subscribes after the close gets only the end.

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/event_loop.h"
#include "toolkit/runtime/pending.h"
#include "toolkit/runtime/unhandled.h"

namespace qv::runtime {

using ErrorHandler = std::function<void(std::exception_ptr)>;
using DoneHandler = std::function<void()>;

// A listener's handle. Cancelling stops delivery at once; the result completes when the
// source has finished cancelling (an event channel waits for the native side).
class Subscription {
 public:
  class Impl {
   public:
    virtual ~Impl() = default;
    virtual Pending<void> cancel() = 0;
  };

  Subscription() = default;
  explicit Subscription(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

  Pending<void> cancel() {
    if (!impl_) return Pending<void>::done();
    return impl_->cancel();
  }
  bool valid() const { return impl_ != nullptr; }

 private:
  std::shared_ptr<Impl> impl_;
};

namespace detail {

template <class T>
struct Listener {
  std::function<void(const T&)> onData;
  ErrorHandler onError;
  DoneHandler onDone;
  bool active = true;
};

template <class T>
class StreamCore : public std::enable_shared_from_this<StreamCore<T>> {
 public:
  using ListenerPtr = std::shared_ptr<Listener<T>>;

  Subscription listen(std::function<void(const T&)> onData, ErrorHandler onError,
                      DoneHandler onDone) {
    auto listener = std::make_shared<Listener<T>>(
        Listener<T>{std::move(onData), std::move(onError), std::move(onDone)});
    if (closed_) {
      deliverLater({listener}, [](Listener<T>& l) {
        l.active = false;
        if (l.onDone) l.onDone();
      });
    } else {
      listeners_.push_back(listener);
    }
    return Subscription(std::make_shared<Cancel>(this->weak_from_this(), listener));
  }

  void add(T value) {
    requireOpen();
    if (listeners_.empty()) return;
    deliverLater(listeners_, [value = std::move(value)](Listener<T>& l) { l.onData(value); });
  }

  void addError(std::exception_ptr error) {
    requireOpen();
    if (listeners_.empty()) return;
    deliverLater(listeners_, [error](Listener<T>& l) {
      if (l.onError) {
        l.onError(error);
      } else {
        reportUnhandledError(error);
      }
    });
  }

  void close() {
    if (closed_) return;
    closed_ = true;
    auto listeners = std::move(listeners_);
    listeners_.clear();
    if (listeners.empty()) return;
    deliverLater(std::move(listeners), [](Listener<T>& l) {
      l.active = false;
      if (l.onDone) l.onDone();
    });
  }

  bool isClosed() const { return closed_; }
  bool hasListeners() const { return !listeners_.empty(); }

 private:
  class Cancel final : public Subscription::Impl {
   public:
    Cancel(std::weak_ptr<StreamCore> core, ListenerPtr listener)
        : core_(std::move(core)), listener_(std::move(listener)) {}
    Pending<void> cancel() override {
      listener_->active = false;
      if (auto core = core_.lock()) core->remove(listener_);
      return Pending<void>::done();
    }

   private:
    std::weak_ptr<StreamCore> core_;
    ListenerPtr listener_;
  };

  void remove(const ListenerPtr& listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
  }

  void requireOpen() const {
    if (closed_) throw StateError("Cannot add event after closing");
  }

  template <class Deliver>
  static void deliverLater(std::vector<ListenerPtr> snapshot, Deliver deliver) {
    EventLoop::current().post(
        [snapshot = std::move(snapshot), deliver = std::move(deliver)]() mutable {
          for (auto& l : snapshot) {
            if (l->active) deliver(*l);
          }
        });
  }

  std::vector<ListenerPtr> listeners_;
  bool closed_ = false;
};

}  // namespace detail

// A read-only broadcast view of a source.
template <class T>
class Stream {
 public:
  Stream() = default;
  explicit Stream(std::shared_ptr<detail::StreamCore<T>> core) : core_(std::move(core)) {}

  Subscription listen(std::function<void(const T&)> onData, ErrorHandler onError = nullptr,
                      DoneHandler onDone = nullptr) const {
    return core_->listen(std::move(onData), std::move(onError), std::move(onDone));
  }

 private:
  std::shared_ptr<detail::StreamCore<T>> core_;
};

// The adding side of a broadcast stream.
template <class T>
class StreamSource {
 public:
  StreamSource() : core_(std::make_shared<detail::StreamCore<T>>()) {}

  Stream<T> stream() const { return Stream<T>(core_); }
  void add(T value) { core_->add(std::move(value)); }
  void addError(std::exception_ptr error) { core_->addError(std::move(error)); }
  template <class E>
  void addError(E error) {
    addError(std::make_exception_ptr(std::move(error)));
  }
  // Delivers the end to every listener, in a later turn; adding afterwards is a state error.
  void close() { core_->close(); }
  bool isClosed() const { return core_->isClosed(); }
  bool hasListeners() const { return core_->hasListeners(); }

 private:
  std::shared_ptr<detail::StreamCore<T>> core_;
};

}  // namespace qv::runtime
