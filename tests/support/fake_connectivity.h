#pragma once

#include <exception>
#include <utility>
#include <vector>

#include "platform/connectivity.h"
#include "toolkit/runtime/stream.h"

namespace qv::testing {

// A connectivity source driven by the test. It passes on whatever is pushed, duplicates
// included, so tests can also feed what a real source would never send.
class FakeConnectivitySource final : public platform::ConnectivitySource {
 public:
  using Report = std::vector<platform::ConnectivityKind>;

  runtime::Stream<Report> changes() override {
    ++changesCalls_;
    return source_.stream();
  }

  // Delivered to the listeners in a later turn.
  void push(Report report) { source_.add(std::move(report)); }
  template <class E>
  void pushError(E error) {
    source_.addError(std::move(error));
  }
  void pushError(std::exception_ptr error) { source_.addError(std::move(error)); }
  void close() { source_.close(); }

  bool hasListeners() const { return source_.hasListeners(); }
  int changesCalls() const { return changesCalls_; }

 private:
  runtime::StreamSource<Report> source_;
  int changesCalls_ = 0;
};

}  // namespace qv::testing
