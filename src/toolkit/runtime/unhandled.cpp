#include "toolkit/runtime/unhandled.h"

#include <cstdio>

#include "toolkit/runtime/errors.h"

namespace qv::runtime {
namespace {

void printToStderr(std::exception_ptr error) {
  std::fprintf(stderr, "Unhandled error: %s\n", textForm(error).c_str());
}

UnhandledErrorHandler& handler() {
  static UnhandledErrorHandler h = printToStderr;
  return h;
}

}  // namespace

void reportUnhandledError(std::exception_ptr error) {
  auto& h = handler();
  if (h) {
    h(std::move(error));
  } else {
    printToStderr(std::move(error));
  }
}

UnhandledErrorHandler setUnhandledErrorHandler(UnhandledErrorHandler next) {
  auto previous = std::move(handler());
  handler() = std::move(next);
  return previous;
}

}  // namespace qv::runtime
