#pragma once

// The program's one way to say something nobody asked for: a line on stderr that starts with
// the program's name, "quorvane: the browser engine went away".

#include <sstream>
#include <string>
#include <string_view>

namespace qv::runtime {

// Writes "<program>: <text>\n" in one write, so that lines from several threads never mix.
void logLine(std::string_view text);

// The parts, written one after the other as a stream writes them, make one line.
template <class... Parts>
void log(const Parts&... parts) {
  std::ostringstream line;
  (line << ... << parts);
  logLine(line.str());
}

// The name lines start with; "quorvane" unless a program of its own sets it at its start.
void setLogProgramName(std::string name);

}  // namespace qv::runtime
