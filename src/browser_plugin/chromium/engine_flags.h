#pragma once

#include <string>
#include <vector>

namespace qv::browser_plugin {

inline constexpr char kEngineBinary[] = "/usr/lib/chromium/chromium";

enum class Privilege { user, root };

struct EngineLaunchOptions {
  std::string binary = kEngineBinary;
  // Private to the plugin's user and kept between runs (cookies, sign-ins).
  std::string profileDirectory;
  // The engine's screen, in logical pixels; a page in full screen takes this size.
  int screenWidth = 1920;
  int screenHeight = 1080;
  double deviceScaleFactor = 1.0;
  // Where the engine's own output goes; empty discards it.
  std::string logFile;
  // Appended as they are (host mapping and certificate flags of a test build, for instance).
  std::vector<std::string> extraArguments;
};

// The engine's command line, program first. The sandbox stays on unless the process runs as
// root, where the engine refuses to start with it.
std::vector<std::string> engineArguments(const EngineLaunchOptions& options, Privilege privilege);

}  // namespace qv::browser_plugin
