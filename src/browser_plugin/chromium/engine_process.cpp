/*
 * Starts the engine with its DevTools pipe, forwards messages to that pipe, and ends the whole
 * process group on destruction. launch sets up descriptors, signals and file mask, then hands our
 * two pipe ends to a PipeTransport. Exit checks leave the process unreaped, so endCause can be
 * asked repeatedly and the destructor alone reaps it, after its last SIGKILL to the group.
 */
#include "browser_plugin/chromium/engine_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

#include "browser_plugin/chromium/pipe_transport.h"
#include "platform/linux/user_folders.h"
#include "toolkit/runtime/errors.h"

extern char** environ;

namespace qv::browser_plugin {
namespace {

// Descriptors high enough that placing the child's 3 and 4 cannot overwrite them.
int moveHigh(int fd) {
  // New pipe ends may well be numbered 3 to 6. Without the move, placing one end on 3 could close
  // another that is still to be placed on 4.
  int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  ::close(fd);
  return high;
}

// Closes what it still holds when launch returns or throws; take hands one end over and leaves -1,
// so it is not closed twice.
struct Fds {
  int fds[2] = {-1, -1};
  ~Fds() {
    for (int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
  int take(int i) { return std::exchange(fds[i], -1); }
};

bool hasExited(pid_t pid) {
  // Zeroed because waitid with WNOHANG succeeds even when the child still runs; si_pid then stays
  // 0 and does not match.
  siginfo_t info{};
  // Leaves the exited leader unreaped, so its group id cannot be reused meanwhile.
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    // ECHILD means there is no such child left to wait for, which counts as exited.
    return errno == ECHILD;
  }
  return info.si_pid == pid;
}

bool waitExit(pid_t pid, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!hasExited(pid)) {
    // The limit is tested after the exit check, so even a limit of zero looks once.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace

std::unique_ptr<EngineProcess> EngineProcess::launch(const EngineLaunchOptions& options) {
  if (::access(options.binary.c_str(), X_OK) != 0) {
    throw Error("The browser engine " + options.binary + " is not installed");
  }
  if (options.profileDirectory.empty()) throw Error("The browser engine has no profile folder");
  // The profile holds the signed-in service's cookies and stored values.
  platform::linux_platform::ensurePrivateFolder(options.profileDirectory);

  Fds toEngine;
  Fds fromEngine;
  // O_CLOEXEC keeps these ends out of other programs this process starts. A stray copy of the
  // write end would keep the engine from seeing the pipe close.
  if (pipe2(toEngine.fds, O_CLOEXEC) != 0 || pipe2(fromEngine.fds, O_CLOEXEC) != 0) {
    throw Error(std::string("Cannot make the engine pipe: ") + std::strerror(errno));
  }
  for (auto* fds : {&toEngine, &fromEngine}) {
    for (int& fd : fds->fds) fd = moveHigh(fd);
  }
  int output = ::open(options.logFile.empty() ? "/dev/null" : options.logFile.c_str(),
                      O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

  auto args = engineArguments(options, geteuid() == 0 ? Privilege::root : Privilege::user);
  std::vector<char*> argv;
  // The pointers lead into args, which therefore must stay alive and unchanged until the spawn is
  // done.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, 0);
  posix_spawn_file_actions_adddup2(&actions, output, 1);
  posix_spawn_file_actions_adddup2(&actions, output, 2);
  // The child reads commands on 3 and writes replies on 4; the copies made by dup2 lose the
  // close-on-exec flag and so survive the exec.
  posix_spawn_file_actions_adddup2(&actions, toEngine.fds[0], 3);
  posix_spawn_file_actions_adddup2(&actions, fromEngine.fds[1], 4);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  // A child inherits the signal mask. With SIGTERM blocked in the calling thread, the destructor's
  // polite request would have no effect.
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  // Ignored signals stay ignored across exec, so these three are set back to their defaults.
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // POSIX_SPAWN_SETSID makes the child lead a new session and group whose id is its pid, which is
  // what lets kill(-pid_) reach its helpers too.
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  // The engine inherits the mask: what it writes into the profile (cookies, stored values of
  // the signed-in service) is the user's alone.
  const mode_t previousMask = ::umask(077);
  int failure = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  ::umask(previousMask);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (output >= 0) ::close(output);
  if (input >= 0) ::close(input);
  if (failure != 0) {
    throw Error("Cannot start the browser engine: " + std::string(std::strerror(failure)));
  }
  // Only our ends are taken. The child's ends close with the Fds objects on return; if we kept the
  // write end, reading would not end when the engine exits.
  auto pipe = std::make_unique<PipeTransport>(fromEngine.take(0), toEngine.take(1));
  return std::unique_ptr<EngineProcess>(new EngineProcess(pid, std::move(pipe)));
}

EngineProcess::~EngineProcess() {
  // Closing our end of the pipe asks the engine to quit.
  pipe_.reset();
  // An engine that does not react gets 3 seconds to quit, then 1 second after SIGTERM, before
  // SIGKILL.
  if (!waitExit(pid_, kQuitGrace)) {
    ::kill(-pid_, SIGTERM);
    if (!waitExit(pid_, kTermGrace)) ::kill(-pid_, SIGKILL);
  }
  // Whatever of the group outlived its leader goes too, and is given a moment to be gone.
  ::kill(-pid_, SIGKILL);
  // Reaped only after the group signals above, since until then the pid, and so the group id,
  // cannot pass to another process.
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  auto deadline = std::chrono::steady_clock::now() + kTermGrace;
  // Signal 0 sends nothing and only tests whether a group member is left; the wait for that is
  // capped at one second.
  while (::kill(-pid_, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string engineExitText(int code, int status) {
  // The engine's own code for a profile that another engine process holds.
  constexpr int kProfileInUse = 21;
  if (code == CLD_EXITED) {
    if (status == kProfileInUse) return "its profile is in use by another program";
    return "it exited with status " + std::to_string(status);
  }
  if (code == CLD_KILLED || code == CLD_DUMPED) {
    // sigabbrev_np gives the name without its prefix, or null for an unknown number: signal 9
    // reads "it was ended by signal 9 (SIGKILL)".
    const char* name = sigabbrev_np(status);
    return "it was ended by signal " + std::to_string(status) +
           (name != nullptr ? std::string(" (SIG") + name + ")" : std::string());
  }
  return "it ended";
}

std::optional<std::string> EngineProcess::endCause() const {
  constexpr auto kWait = std::chrono::milliseconds(300);
  if (!waitExit(pid_, kWait)) return std::nullopt;
  siginfo_t info{};
  // Asked again with WNOWAIT to get the details while leaving the process for the destructor.
  // waitExit also returns true on ECHILD, and then there is no cause to report.
  if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
      info.si_pid != pid_) {
    return std::nullopt;
  }
  return engineExitText(info.si_code, info.si_status);
}

void EngineProcess::start(Receiver receiver) {
  pipe_->start(std::move(receiver));
}

void EngineProcess::send(const std::string& message) {
  pipe_->send(message);
}

}  // namespace qv::browser_plugin
