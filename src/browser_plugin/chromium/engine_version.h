#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "toolkit/runtime/pending.h"

namespace qv::browser_plugin {

// The installed engine's version, asked once, off the UI thread, as soon as this exists:
// absent when the engine binary is missing or does not tell its version.
class EngineVersionProbe {
 public:
  explicit EngineVersionProbe(std::string binary);
  ~EngineVersionProbe();
  EngineVersionProbe(const EngineVersionProbe&) = delete;
  EngineVersionProbe& operator=(const EngineVersionProbe&) = delete;

  runtime::Pending<std::optional<std::string>> version() const { return result_.pending(); }

 private:
  runtime::Completer<std::optional<std::string>> result_;
  std::thread thread_;
};

// "Chromium 156.0.8078.149 " -> "156.0.8078.149"; absent when no version number is there.
std::optional<std::string> parseVersionOutput(std::string_view output);

}  // namespace qv::browser_plugin
