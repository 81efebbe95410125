/*
 * Passes failures that nobody handled to one replaceable, process-wide handler, which starts out
 * as a line on stderr.
 */
#include "toolkit/runtime/unhandled.h"

#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/log.h"

namespace qv::runtime {
namespace {

void printToStderr(std::exception_ptr error) {
  logLine("unhandled error: " + textForm(error));
}

UnhandledErrorHandler& handler() {
  static UnhandledErrorHandler h = printToStderr;
  return h;
}

}  // namespace

void reportUnhandledError(std::exception_ptr error) {
  auto& h = handler();
  // An empty handler, as after setting nullptr, falls back to stderr.
  if (h) {
    h(std::move(error));
  } else {
    printToStderr(std::move(error));
  }
}

// Returns the old handler so that the caller can put it back.
UnhandledErrorHandler setUnhandledErrorHandler(UnhandledErrorHandler next) {
  auto previous = std::move(handler());
  handler() = std::move(next);
  return previous;
}

}  // namespace qv::runtime
