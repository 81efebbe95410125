#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace qv::platform::linux_platform {

// One program per user data folder, so that two never share one engine profile. The first
// start takes a lock and listens on a local socket beside it; a later start finds the lock
// taken, asks the first over the socket to come to the front, and ends.
class SingleInstance {
 public:
  // Where the lock and the socket go: $XDG_RUNTIME_DIR when it is the user's own, else the
  // data folder itself. Their name is the data folder's instanceName().
  static std::filesystem::path lockFolder(const char* runtimeVariable,
                                          const std::filesystem::path& dataFolder);

  // The running program's side: absent when another holds the lock. Throws qv::Error when
  // the lock or the socket cannot be made.
  static std::unique_ptr<SingleInstance> claim(const std::filesystem::path& folder,
                                               const std::string& name);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // The listening socket, to watch for reading on the UI loop.
  int socket() const { return listener_; }
  // Takes the requests waiting on the socket; true when one asked for the window.
  bool takeActivationRequests();

  // A later start's side: asks the running program to come to the front. True once it
  // answered; false when no program answered within `patience`.
  static bool askToActivate(const std::filesystem::path& folder, const std::string& name,
                            std::chrono::milliseconds patience);

 private:
  SingleInstance(int lock, int listener, std::filesystem::path socketPath)
      : lock_(lock), listener_(listener), socketPath_(std::move(socketPath)) {}

  int lock_;
  int listener_;
  std::filesystem::path socketPath_;
};

}  // namespace qv::platform::linux_platform
