/*
 * Builds the engine's argument list from the launch options: fixed switches first, then those that
 * depend on the privilege and the caller's extras. EngineProcess::launch passes the list to
 * posix_spawn and uses its first entry as the program path, so the binary has to stay in front.
 */
#include "browser_plugin/chromium/engine_flags.h"

#include <cmath>
#include <cstdio>

namespace qv::browser_plugin {
namespace {

// %g drops trailing zeros: 1.0 becomes "1" and 1.25 stays "1.25".
std::string formatScale(double scale) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", scale);
  return text;
}

}  // namespace

std::vector<std::string> engineArguments(const EngineLaunchOptions& options, Privilege privilege) {
  // A scale of zero or below counts as 1, so the screen never shrinks to nothing because of it.
  double scale = options.deviceScaleFactor > 0 ? options.deviceScaleFactor : 1.0;
  // The options hold logical pixels and the switch takes physical ones: 1920x1080 at 1.25 becomes
  // {2400x1350 devicePixelRatio=1.25}.
  long width = std::lround(options.screenWidth * scale);
  long height = std::lround(options.screenHeight * scale);
  // --remote-debugging-pipe makes the engine talk over descriptors 3 and 4, which launch sets up;
  // the two must change together.
  std::vector<std::string> args = {
      options.binary,
      "--headless",
      "--remote-debugging-pipe",
      "--user-data-dir=" + options.profileDirectory,
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-domain-reliability",
      "--disable-client-side-phishing-detection",
      "--disable-breakpad",
      "--disable-component-extensions-with-background-pages",
      "--disable-extensions",
      "--disable-default-apps",
      "--metrics-recording-only",
      "--password-store=basic",
      "--disable-dev-shm-usage",
      "--disable-features=Translate,MediaRouter,OptimizationHints,AcceptCHFrame",
      "--disable-background-timer-throttling",
      "--disable-renderer-backgrounding",
      "--disable-backgrounding-occluded-windows",
      "--disable-ipc-flooding-protection",
      "--allow-pre-commit-input",
      "--force-color-profile=srgb",
      "--disable-auto-reload",
      // New windows reach the plugin, which applies the instance's policy.
      "--disable-popup-blocking",
      "--screen-info={" + std::to_string(width) + "x" + std::to_string(height) +
          " devicePixelRatio=" + formatScale(scale) + "}",
  };
  if (privilege == Privilege::root) args.push_back("--no-sandbox");
  for (const auto& extra : options.extraArguments) args.push_back(extra);
  // No first tab: its renderer would start beside the engine's own processes, only for the
  // plugin to leave it and create its pages.
  args.push_back("--no-startup-window");
  return args;
}

}  // namespace qv::browser_plugin
