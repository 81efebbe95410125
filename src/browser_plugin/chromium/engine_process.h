#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser_plugin/chromium/devtools_transport.h"
#include "browser_plugin/chromium/engine_flags.h"

namespace qv::browser_plugin {

// The engine's browser process, in a process group of its own, with the DevTools pipe on its
// descriptors 3 (commands in) and 4 (replies and events out). Ending it closes the pipe, waits
// for the engine to quit, and then ends the whole group, the hard way if it must.
class EngineProcess final : public DevToolsTransport {
 public:
  // Throws Error when the engine cannot be started.
  static std::unique_ptr<EngineProcess> launch(const EngineLaunchOptions& options);
  ~EngineProcess() override;

  void start(Receiver receiver) override;
  void send(const std::string& message) override;
  // How the process ended, once it has; waits a moment for it, as the pipe closes first.
  std::optional<std::string> endCause() const override;

  // The browser process; also its process group.
  pid_t processId() const { return pid_; }

  static constexpr std::chrono::milliseconds kQuitGrace{3000};
  static constexpr std::chrono::milliseconds kTermGrace{1000};

 private:
  EngineProcess(pid_t pid, std::unique_ptr<DevToolsTransport> pipe)
      : pid_(pid), pipe_(std::move(pipe)) {}

  pid_t pid_;
  std::unique_ptr<DevToolsTransport> pipe_;
};

// How an ended engine process is told to the user, from waitid's si_code and si_status.
std::string engineExitText(int code, int status);

}  // namespace qv::browser_plugin
