/*
 * Swaps in a handler that stores the text of each unhandled error, and puts the earlier handler
 * back on destruction.
 */
#pragma once

#include <string>
#include <vector>

#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/unhandled.h"

namespace qv::testing {

// Records the unhandled-error report for the lifetime of the object.
class UnhandledErrors {
 public:
  UnhandledErrors() {
    previous_ = runtime::setUnhandledErrorHandler(
        [this](std::exception_ptr e) { texts_.push_back(textForm(e)); });
  }
  ~UnhandledErrors() { runtime::setUnhandledErrorHandler(std::move(previous_)); }
  // The installed handler captures this, so the object has to stay at one address.
  UnhandledErrors(const UnhandledErrors&) = delete;
  UnhandledErrors& operator=(const UnhandledErrors&) = delete;

  const std::vector<std::string>& texts() const { return texts_; }
  // Leaves the list empty, so the next check sees only newer reports.
  std::vector<std::string> take() { return std::exchange(texts_, {}); }

 private:
  runtime::UnhandledErrorHandler previous_;
  std::vector<std::string> texts_;
};

}  // namespace qv::testing
