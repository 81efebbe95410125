#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "browser_plugin/chromium/devtools_transport.h"

namespace qv::hooks {

// For figures: notes when each input message of the plugin goes to the engine's pipe writer,
// as "<wall-clock ns> <method> <type>" lines appended to a file.
class LoggedTransport final : public browser_plugin::DevToolsTransport {
 public:
  LoggedTransport(std::unique_ptr<browser_plugin::DevToolsTransport> inner, const char* path);
  void start(Receiver receiver) override;
  void send(const std::string& message) override;

 private:
  std::unique_ptr<browser_plugin::DevToolsTransport> inner_;
  std::ofstream log_;
};

}  // namespace qv::hooks
