/*
 * Keeps one running program per folder and name with a file lock, and lets later starts reach it
 * over a Unix socket. claim() takes the lock first and only then replaces the socket; it returns
 * null when the lock is held elsewhere. A later start then calls askToActivate(), whose request is
 * answered by takeActivationRequests() in the running program. Both sides must use the same folder
 * and name to meet.
 */
#include "platform/linux/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/linux/user_folders.h"
#include "platform/path_text.h"
#include "toolkit/runtime/errors.h"

namespace qv::platform::linux_platform {
namespace {

// The terminating NUL is not sent, so the request is 9 bytes on the wire although sizeof gives 10.
constexpr char kRequest[] = "activate\n";
constexpr char kAnswer[] = "ok\n";

Error systemError(const std::string& what, const std::filesystem::path& path) {
  return Error(what + " " + quotedPath(path) + ": " + std::strerror(errno));
}

std::optional<sockaddr_un> addressOf(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The path must fit with its NUL: sun_path has 108 bytes on Linux, so 107 characters is the
  // longest accepted.
  if (text.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// Writes all of text, or fails.
bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    // MSG_NOSIGNAL turns a peer that has gone away into an error return instead of a SIGPIPE that
    // would end the process.
    const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::filesystem::path SingleInstance::lockFolder(const char* runtimeVariable,
                                                 const std::filesystem::path& dataFolder) {
  if (runtimeVariable != nullptr && !privateFolderFault(runtimeVariable)) return runtimeVariable;
  return dataFolder;
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::filesystem::path& folder,
                                                      const std::string& name) {
  const auto lockPath = folder / (name + ".lock");
  // A flock lives as long as any copy of the descriptor, so O_CLOEXEC keeps launched programs from
  // holding it after this one ends.
  const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock < 0) throw systemError("Cannot open the instance lock", lockPath);
  if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(lock);
    if (error == EWOULDBLOCK) return nullptr;
    errno = error;
    throw systemError("Cannot take the instance lock", lockPath);
  }
  // The lock is ours: a socket left by a program that died is stale.
  const auto socketPath = folder / (name + ".sock");
  const auto address = addressOf(socketPath);
  // Non-blocking, so that takeActivationRequests() can accept until nothing is left without
  // hanging.
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  ::unlink(socketPath.c_str());
  if (!address || listener < 0 ||
      ::bind(listener, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      ::listen(listener, 8) != 0) {
    // A path that is too long sets no errno, so one is supplied. The value is saved because the
    // close calls may change errno, which systemError() reads.
    const int error = address ? errno : ENAMETOOLONG;
    if (listener >= 0) ::close(listener);
    ::close(lock);
    errno = error;
    throw systemError("Cannot listen on", socketPath);
  }
  ::chmod(socketPath.c_str(), 0600);
  return std::unique_ptr<SingleInstance>(new SingleInstance(lock, listener, socketPath));
}

// The socket file goes while the lock is still held; in the other order a successor could have
// bound its own socket there and lose it. The lock file stays on disk.
SingleInstance::~SingleInstance() {
  ::unlink(socketPath_.c_str());
  ::close(listener_);
  ::close(lock_);
}

bool SingleInstance::takeActivationRequests() {
  bool asked = false;
  for (;;) {
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR) continue;
      return asked;  // EAGAIN: none waiting
    }
    // Only this user's programs can reach a socket in a private folder; still, one that
    // says nothing in a moment is not waited for.
    pollfd wait{client, POLLIN, 0};
    // Zeroed and one byte longer than the request, so the text always ends in a NUL for strcmp.
    char buffer[sizeof kRequest] = {};
    if (::poll(&wait, 1, 200) == 1 &&
        ::recv(client, buffer, sizeof buffer - 1, 0) == static_cast<ssize_t>(sizeof kRequest - 1) &&
        std::strcmp(buffer, kRequest) == 0) {
      asked = true;
      writeAll(client, kAnswer);
    }
    ::close(client);
  }
}

bool SingleInstance::askToActivate(const std::filesystem::path& folder, const std::string& name,
                                   std::chrono::milliseconds patience) {
  const auto address = addressOf(folder / (name + ".sock"));
  if (!address) return false;
  // The steady clock keeps the deadline unaffected by changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // The running program may hold the lock and not yet listen: try again for a while.
  while (std::chrono::steady_clock::now() < deadline) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0 &&
        writeAll(fd, kRequest)) {
      pollfd wait{fd, POLLIN, 0};
      // The answer gets what remains of the patience: 150 ms into 2000 leaves 1850. The floor of 1
      // matters because a negative timeout would make poll wait without end.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      char buffer[sizeof kAnswer] = {};
      const bool answered =
          ::poll(&wait, 1, static_cast<int>(std::max<long long>(left.count(), 1))) == 1 &&
          ::recv(fd, buffer, sizeof buffer - 1, 0) == static_cast<ssize_t>(sizeof kAnswer - 1) &&
          std::strcmp(buffer, kAnswer) == 0;
      ::close(fd);
      // Once the request has been sent there is no second try, whatever the outcome.
      return answered;
    }
    ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace qv::platform::linux_platform
