#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "browser_plugin/chromium/devtools_transport.h"
#include "toolkit/runtime/event_loop.h"

namespace qv::browser_plugin {

// The DevTools pipe: one I/O thread writes queued messages (each ended by NUL) to writeFd and
// reads NUL-ended messages from readFd, offering each to the receiver's taker, which may answer
// from there at once, and handing the rest to the UI thread. The UI thread never blocks on the
// engine. Owns both descriptors; closing the write end asks the engine to quit.
class PipeTransport final : public DevToolsTransport {
 public:
  PipeTransport(int readFd, int writeFd);
  ~PipeTransport() override;

  void start(Receiver receiver) override;
  void send(const std::string& message) override;

 private:
  struct Shared;
  void run(runtime::EventLoop& loop, Receiver receiver);

  int readFd_;
  int writeFd_;
  int wakeFd_;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace qv::browser_plugin
