#include "toolkit/runtime/sequence_checker.h"

#include <cstdio>
#include <cstdlib>

namespace qv::runtime {

void SequenceChecker::offThread(const char* what) {
  std::fprintf(stderr, "quorvane: %s called off its owning thread\n", what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace qv::runtime
