/*
 * Carries NUL-ended messages over a pair of descriptors with one thread that sleeps in poll. send
 * queues a message under the mutex and wakes that thread through an eventfd; run writes the queue
 * out, splits what it reads into messages, and offers each to the receiver's take before parsing
 * it and posting it to the loop that was current in start. State that posted tasks need is held by
 * shared_ptr, so they can outlast the transport. When reading ends or fails, run posts onClosed
 * and later sends are dropped.
 */
#include "browser_plugin/chromium/pipe_transport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <iostream>
#include <system_error>

#include "browser_plugin/chromium/message_splitter.h"
#include "toolkit/runtime/event_loop.h"

namespace qv::browser_plugin {

// The mutex guards outgoing and stopping; alive needs no lock because the destructor, which clears
// it, and the posted tasks, which read it, belong on the UI thread.
struct PipeTransport::Shared {
  std::mutex mutex;
  std::deque<std::string> outgoing;  // each already ended by NUL
  bool stopping = false;
  bool alive = true;  // UI thread only: false once the transport is gone
};

namespace {

void setNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void wake(int fd) {
  std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(fd, &one, sizeof one);
}

}  // namespace

PipeTransport::PipeTransport(int readFd, int writeFd)
    : readFd_(readFd),
      writeFd_(writeFd),
      wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      shared_(std::make_shared<Shared>()) {
  if (wakeFd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  setNonBlocking(readFd_);
  setNonBlocking(writeFd_);
}

PipeTransport::~PipeTransport() {
  shared_->alive = false;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
  }
  wake(wakeFd_);
  // The thread must be gone before the descriptors are closed, since it polls, reads and writes
  // them by number.
  if (thread_.joinable()) thread_.join();
  ::close(writeFd_);
  ::close(readFd_);
  ::close(wakeFd_);
}

// To be called once, on the thread whose loop is to run the callbacks; that loop must outlive the
// I/O thread. Messages sent earlier wait in the queue, which run writes before its first poll.
void PipeTransport::start(Receiver receiver) {
  runtime::EventLoop* loop = &runtime::EventLoop::current();
  thread_ = std::thread(
      [this, loop, receiver = std::move(receiver)]() mutable { run(*loop, std::move(receiver)); });
}

void PipeTransport::send(const std::string& message) {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->stopping) return;
    shared_->outgoing.push_back(message);
    shared_->outgoing.back().push_back('\0');
  }
  wake(wakeFd_);
}

void PipeTransport::run(runtime::EventLoop& loop, Receiver receiver) {
  // A write to an engine that already quit must fail with EPIPE, not end the process.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

  auto shared = shared_;
  // The posted tasks copy the callback and the shared state, because receiver is local to the I/O
  // thread and may be gone when they run.
  auto deliver = [&loop, shared, &receiver](EngineMessage message, runtime::TimePoint arrived) {
    loop.postFromAnyThread(
        [shared, onMessage = receiver.onMessage, m = std::move(message), arrived]() mutable {
          if (shared->alive) onMessage(std::move(m), arrived);
        });
  };
  auto dropped = [&loop, shared, &receiver](std::int64_t id) {
    if (!receiver.onReplyDropped) return;
    loop.postFromAnyThread([shared, onReplyDropped = receiver.onReplyDropped, id] {
      if (shared->alive) onReplyDropped(id);
    });
  };
  auto closed = [&loop, shared, &receiver] {
    loop.postFromAnyThread([shared, onClosed = receiver.onClosed] {
      if (shared->alive) onClosed();
    });
  };

  MessageSplitter splitter;
  std::string chunk(1 << 16, '\0');
  std::string writing;  // the message being written, from `written` on
  std::size_t written = 0;
  bool writable = true;
  // Writes what is queued until the pipe would block.
  auto pump = [&] {
    while (writable) {
      if (written == writing.size()) {
        std::lock_guard lock(shared->mutex);
        if (shared->outgoing.empty()) return;
        writing = std::move(shared->outgoing.front());
        shared->outgoing.pop_front();
        written = 0;
      }
      // The pipe may take only part: of 100000 bytes it might accept 65536 and then report EAGAIN;
      // written stays at 65536 and the next pump goes on from there. EINTR matches no branch, so
      // the loop tries the same bytes again.
      ssize_t n = ::write(writeFd_, writing.data() + written, writing.size() - written);
      if (n > 0) {
        written += static_cast<std::size_t>(n);
      } else if (n == 0 || errno == EAGAIN) {
        return;
      } else if (n < 0 && errno != EINTR) {
        writable = false;  // the engine stopped reading; its read end tells the rest
        writing.clear();
        written = 0;
      }
    }
  };
  // A taker's answer leaves now, from this thread, behind only what is queued already.
  DevToolsTransport::Reply reply = [&](const std::string& message) {
    {
      std::lock_guard lock(shared->mutex);
      if (shared->stopping) return;
      shared->outgoing.push_back(message);
      shared->outgoing.back().push_back('\0');
    }
    // The lock is released first, because pump takes the same mutex, which is not recursive.
    pump();
  };
  for (;;) {
    {
      std::lock_guard lock(shared->mutex);
      if (shared->stopping) return;
    }
    pump();
    pollfd fds[3] = {{readFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}, {writeFd_, 0, 0}};
    // The write end is polled only while a message has bytes left; otherwise a pipe with room
    // would end each poll at once and the thread would spin.
    bool wantWrite = writable && written < writing.size();
    if (wantWrite) fds[2].events = POLLOUT;
    if (::poll(fds, wantWrite ? 3 : 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents & POLLIN) {
      std::uint64_t count;
      [[maybe_unused]] auto n = ::read(wakeFd_, &count, sizeof count);
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      // A hang-up leads here too: bytes still in the pipe are read first, over several turns if
      // need be, and then 0 ends the loop.
      ssize_t n = ::read(readFd_, chunk.data(), chunk.size());
      if (n > 0) {
        auto arrived = runtime::Clock::now();
        splitter.feed(
            std::string_view(chunk.data(), static_cast<std::size_t>(n)),
            [&](std::string& message) {
              if (receiver.take && receiver.take(message, arrived, reply)) return;
              deliver(readEngineMessage(message), arrived);
            },
            dropped);
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        break;
      }
    }
  }
  closed();
  // Nothing more can be sent; drop what was queued and refuse the rest.
  std::lock_guard lock(shared->mutex);
  shared->stopping = true;
  shared->outgoing.clear();
}

}  // namespace qv::browser_plugin
