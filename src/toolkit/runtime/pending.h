#pragma once

// Pending results: a value or a failure that completes once, on the UI thread.
// Continuations always run in a later turn. A function returning Pending<T> may be a
// coroutine: it starts at once, runs until its first co_await, and its failures travel
// as exceptions through co_await. A failed result that nobody observed is reported once,
// when the last reference to it goes away.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/event_loop.h"
#include "toolkit/runtime/unhandled.h"

namespace qv::runtime {

template <class T>
class Pending;

namespace detail {

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
class PendingState : public std::enable_shared_from_this<PendingState<T>> {
 public:
  using Value = Stored<T>;
  using Continuation = std::function<void(const PendingState&)>;

  PendingState() = default;
  PendingState(const PendingState&) = delete;
  PendingState& operator=(const PendingState&) = delete;
  ~PendingState() {
    if (error_ && !observed_) reportUnhandledError(error_);
  }

  bool isComplete() const { return complete_; }
  bool failed() const { return error_ != nullptr; }
  const Value& value() const { return *value_; }
  const std::exception_ptr& error() const { return error_; }

  void setValue(Value value) {
    checkIncomplete();
    value_.emplace(std::move(value));
    finish();
  }
  void setError(std::exception_ptr error) {
    checkIncomplete();
    error_ = std::move(error);
    finish();
  }

  // Registers a continuation; it counts as handling a failure.
  void addContinuation(Continuation continuation) {
    observed_ = true;
    if (complete_) {
      schedule(std::move(continuation));
    } else {
      continuations_.push_back(std::move(continuation));
    }
  }

  void markObserved() { observed_ = true; }

 private:
  void checkIncomplete() const {
    if (complete_) throw StateError("Pending result already completed");
  }
  void finish() {
    complete_ = true;
    auto continuations = std::move(continuations_);
    continuations_.clear();
    for (auto& c : continuations) schedule(std::move(c));
  }
  void schedule(Continuation continuation) {
    EventLoop::current().post(
        [self = this->shared_from_this(), c = std::move(continuation)] { c(*self); });
  }

  bool complete_ = false;
  bool observed_ = false;
  std::optional<Value> value_;
  std::exception_ptr error_;
  std::vector<Continuation> continuations_;
};

// Owns a suspended coroutine until it is resumed; destroys it if it never will be.
class HandleOwner {
 public:
  explicit HandleOwner(std::coroutine_handle<> handle) : handle_(handle) {}
  HandleOwner(const HandleOwner&) = delete;
  HandleOwner& operator=(const HandleOwner&) = delete;
  ~HandleOwner() {
    if (handle_) handle_.destroy();
  }
  void resume() { std::exchange(handle_, {}).resume(); }

 private:
  std::coroutine_handle<> handle_;
};

template <class T>
class PendingAwaiter {
 public:
  explicit PendingAwaiter(std::shared_ptr<PendingState<T>> state) : state_(std::move(state)) {}

  bool await_ready() const noexcept { return false; }

  void await_suspend(std::coroutine_handle<> handle) {
    auto owner = std::make_shared<HandleOwner>(handle);
    // The awaiting frame must not keep the awaited state alive: whoever can complete it
    // does, and a state nobody can complete takes the frame down with it.
    auto state = std::move(state_);
    state->addContinuation([this, owner](const PendingState<T>& done) {
      if (done.failed()) {
        error_ = done.error();
      } else {
        value_.emplace(done.value());
      }
      owner->resume();
    });
  }

  T await_resume() {
    if (error_) std::rethrow_exception(error_);
    if constexpr (!std::is_void_v<T>) return std::move(*value_);
  }

 private:
  std::shared_ptr<PendingState<T>> state_;
  std::optional<Stored<T>> value_;
  std::exception_ptr error_;
};

template <class T>
struct PromiseBase {
  std::shared_ptr<PendingState<T>> state = std::make_shared<PendingState<T>>();
  Pending<T> get_return_object();
  std::suspend_never initial_suspend() noexcept { return {}; }
  std::suspend_never final_suspend() noexcept { return {}; }
  void unhandled_exception() { state->setError(std::current_exception()); }
};

template <class T>
struct Promise : PromiseBase<T> {
  template <class U>
  void return_value(U&& value) {
    this->state->setValue(T(std::forward<U>(value)));
  }
};

template <>
struct Promise<void> : PromiseBase<void> {
  void return_void() { this->state->setValue(std::monostate{}); }
};

}  // namespace detail

template <class T>
class Completer;

template <class T = void>
class Pending {
 public:
  using promise_type = detail::Promise<T>;
  using State = detail::PendingState<T>;

  Pending() = default;
  explicit Pending(std::shared_ptr<State> state) : state_(std::move(state)) {}

  // An already completed result; its continuations still run in a later turn.
  template <class U = T>
    requires(!std::is_void_v<U>)
  static Pending value(U v) {
    auto s = std::make_shared<State>();
    s->setValue(std::move(v));
    return Pending(s);
  }
  static Pending done()
    requires std::is_void_v<T>
  {
    auto s = std::make_shared<State>();
    s->setValue(std::monostate{});
    return Pending(s);
  }
  static Pending failure(std::exception_ptr error) {
    auto s = std::make_shared<State>();
    s->setError(std::move(error));
    return Pending(s);
  }
  template <class E>
  static Pending failure(E error) {
    return failure(std::make_exception_ptr(std::move(error)));
  }

  bool valid() const { return state_ != nullptr; }
  bool isComplete() const { return state_ && state_->isComplete(); }
  bool failed() const { return state_ && state_->failed(); }
  // The error of a failed result; marks it handled.
  std::exception_ptr error() const {
    state_->markObserved();
    return state_->error();
  }
  // The value of a completed result (tests and synchronous peeks).
  const detail::Stored<T>& peek() const { return state_->value(); }

  // Runs onValue or onError in a later turn. Without onError a failure is reported.
  template <class OnValue>
  void then(OnValue onValue, std::function<void(std::exception_ptr)> onError = nullptr) const {
    state_->addContinuation([onValue = std::move(onValue), onError = std::move(onError)](
                                const State& done) mutable {
      if (done.failed()) {
        if (onError) {
          onError(done.error());
        } else {
          reportUnhandledError(done.error());
        }
        return;
      }
      if constexpr (std::is_void_v<T>) {
        onValue();
      } else {
        onValue(done.value());
      }
    });
  }

  // Drops the outcome, failures included.
  void ignore() const { state_->addContinuation([](const State&) {}); }

  detail::PendingAwaiter<T> operator co_await() const& { return detail::PendingAwaiter<T>(state_); }
  detail::PendingAwaiter<T> operator co_await() && {
    return detail::PendingAwaiter<T>(std::move(state_));
  }

 private:
  std::shared_ptr<State> state_;
};

template <class T>
Pending<T> detail::PromiseBase<T>::get_return_object() {
  return Pending<T>(state);
}

// The completing side of a pending result.
template <class T = void>
class Completer {
 public:
  using State = detail::PendingState<T>;

  Completer() : state_(std::make_shared<State>()) {}

  Pending<T> pending() const { return Pending<T>(state_); }
  bool isCompleted() const { return state_->isComplete(); }

  template <class U = T>
    requires(!std::is_void_v<U>)
  void complete(U value) {
    state_->setValue(std::move(value));
  }
  void complete()
    requires std::is_void_v<T>
  {
    state_->setValue(std::monostate{});
  }
  void completeError(std::exception_ptr error) { state_->setError(std::move(error)); }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace qv::runtime
