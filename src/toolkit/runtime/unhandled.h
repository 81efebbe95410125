#pragma once

#include <exception>
#include <functional>

namespace qv::runtime {

using UnhandledErrorHandler = std::function<void(std::exception_ptr)>;

// Reports a failure that nothing handled. By default it is printed to stderr.
void reportUnhandledError(std::exception_ptr error);

// Replaces the report (tests observe it); returns the previous handler.
UnhandledErrorHandler setUnhandledErrorHandler(UnhandledErrorHandler handler);

}  // namespace qv::runtime
