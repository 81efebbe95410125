/*
 * Logs which call was misplaced, then aborts; stderr is flushed first because abort need not flush
 * streams.
 */
#include "toolkit/runtime/sequence_checker.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "toolkit/runtime/log.h"

namespace qv::runtime {

void SequenceChecker::offThread(const char* what) {
  logLine(std::string(what) + " called off its owning thread");
  std::fflush(stderr);
  std::abort();
}

}  // namespace qv::runtime
