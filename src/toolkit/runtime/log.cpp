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
  // One call: the stream's lock keeps the line whole against other threads' lines.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void setLogProgramName(std::string name) {
  programName() = std::move(name);
}

}  // namespace qv::runtime
