#include "toolkit/runtime/log.h"

#include <cstdio>
#include <utility>

namespace qv::runtime {
namespace {

std::string& programName() {
  static std::string name = "quorvane";
  return name;
}

}  // namespace

void logLine(std::string_view text) {
  std::string line = programName();
  line.reserve(line.size() + text.size() + 3);
  line += ": ";
  line += text;
  line += '\n';
  // One call: the stream's lock keeps the line whole against other threads' lines. Flushed,
  // as the Windows C runtime buffers a redirected stderr and a killed program loses it.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void setLogProgramName(std::string name) {
  programName() = std::move(name);
}

}  // namespace qv::runtime
