/*
 * Runs the real connectivity source against the kernel and checks its stream of reports, as well
 * as the threads and descriptors it leaves behind. The source's thread posts to the loop owned by
 * the test, so nothing reaches a Listener until that loop runs, which pumpUntil does again and
 * again. The namespace test has two halves: the parent creates a network namespace and starts this
 * same binary in it, and the child changes interfaces with `ip` and expects a report for each
 * change of kinds. The child test is disabled by name, so an ordinary run does not start it.
 */
#include "platform/linux/connectivity_linux.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/runtime/test_loop.h"

namespace qv::platform {
namespace {

using K = ConnectivityKind;
using Report = std::vector<ConnectivityKind>;
using namespace std::chrono_literals;

// The monitor thread posts from outside; pump the loop until `done` holds or time runs out.
bool pumpUntil(runtime::TestLoop& loop, const std::function<bool()>& done,
               std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // The loop runs before the condition is tested, and the condition is tested before the
    // deadline. What arrived during the last sleep therefore still counts, and even a limit of
    // zero gets one full try.
    loop.runUntilIdle();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
}

// Under /proc/self/fd an entry is an open descriptor, under /proc/self/task a thread. Listing the
// fd folder opens a descriptor that is counted too, but it is there on both sides of a comparison
// and cancels out.
std::size_t entries(const char* dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                                std::filesystem::directory_iterator()));
}

// Being offline is reported as {none}, never as an empty list, and none cannot stand beside
// another kind. Sorting is checked first because adjacent_find sees duplicates only when equal
// values are neighbours.
bool wellFormed(const Report& r) {
  if (r.empty()) return false;
  if (r.size() > 1 && std::count(r.begin(), r.end(), K::none) > 0) return false;
  return std::is_sorted(r.begin(), r.end()) && std::adjacent_find(r.begin(), r.end()) == r.end();
}

// The callbacks hold the address of this object, so it must stay in place while events can still
// arrive.
struct Listener {
  std::vector<Report> reports;
  std::vector<std::string> errors;
  bool done = false;
  // The tests drop the returned subscription and still expect reports, so letting it go must not
  // end the listening.
  runtime::Subscription listen(ConnectivitySource& source) {
    return source.changes().listen([this](const Report& r) { reports.push_back(r); },
                                   [this](std::exception_ptr e) { errors.push_back(textForm(e)); },
                                   [this] { done = true; });
  }
};

TEST(LinuxConnectivitySource, ReportsTheCurrentStateThenStopsCleanly) {
  runtime::TestLoop loop;
  // Counted after the loop exists, so that whatever the loop opens belongs to the baseline.
  const auto fds = entries("/proc/self/fd");
  const auto threads = entries("/proc/self/task");
  Listener listener;
  {
    // The inner scope destroys the source while the loop and the listener live on, so the counts
    // below show what the source itself gave back.
    LinuxConnectivitySource source;
    listener.listen(source);
    // An error ends the wait too, so a failed watch shows its message at once and not after the
    // ten-second limit.
    ASSERT_TRUE(
        pumpUntil(loop, [&] { return !listener.reports.empty() || !listener.errors.empty(); }));
    ASSERT_TRUE(listener.errors.empty()) << listener.errors.front();
    EXPECT_TRUE(wellFormed(listener.reports.front()));
    EXPECT_EQ(entries("/proc/self/task"), threads + 1);
  }
  loop.runUntilIdle();
  EXPECT_TRUE(listener.done);
  EXPECT_EQ(entries("/proc/self/fd"), fds);
  EXPECT_EQ(entries("/proc/self/task"), threads);
}

TEST(LinuxConnectivitySource, ReportsPostedAfterDestructionAreDropped) {
  runtime::TestLoop loop;
  Listener listener;
  {
    LinuxConnectivitySource source;
    listener.listen(source);
    // Give the thread time to post its first report without running the loop.
    std::this_thread::sleep_for(100ms);
  }
  // Whatever the thread posted is still queued, as the loop has not run yet. Running it now must
  // deliver the end of the stream but no report.
  loop.runUntilIdle();
  EXPECT_TRUE(listener.reports.empty());
  EXPECT_TRUE(listener.done);
}

TEST(LinuxConnectivitySource, LaterListenersShareOneWatch) {
  runtime::TestLoop loop;
  const auto threads = entries("/proc/self/task");
  LinuxConnectivitySource source;
  Listener a, b;
  a.listen(source);
  b.listen(source);
  // Both listeners join before the loop first runs, so neither can miss the first report. One
  // extra thread, not two, shows that they share the watch.
  ASSERT_TRUE(pumpUntil(loop, [&] { return !a.reports.empty() && !b.reports.empty(); }));
  EXPECT_EQ(a.reports, b.reports);
  EXPECT_EQ(entries("/proc/self/task"), threads + 1);
}

TEST(LinuxConnectivitySource, FailureToWatchIsAnErrorEventAndTheStreamStaysOpen) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' type checks need descriptors of their own";
#endif
  runtime::TestLoop loop;
  const auto threads = entries("/proc/self/task");
  LinuxConnectivitySource source;
  // Leave no descriptor free for the socket.
  const int lowestFree = ::dup(0);
  // dup() returns the lowest free number, so after the close below the next descriptor opened
  // would get exactly this one.
  ASSERT_GE(lowestFree, 0);
  ::close(lowestFree);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // The soft limit is one above the highest number that may be opened. If lowestFree is 5, a limit
  // of 5 allows 0 to 4, which are all taken, and the next open fails with EMFILE. The hard limit
  // is kept, so the old soft limit can be restored without privileges.
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  Listener listener;
  // The limit is tight only around this call, so the error expected below has to come from
  // listen() itself.
  listener.listen(source);
  ::setrlimit(RLIMIT_NOFILE, &saved);

  loop.runUntilIdle();
  EXPECT_EQ(listener.errors, std::vector<std::string>{
                                 "Cannot watch network connectivity: socket: Too many open files"});
  EXPECT_TRUE(listener.reports.empty());
  EXPECT_FALSE(listener.done);
  EXPECT_EQ(entries("/proc/self/task"), threads);
}

// Runs a program without a shell; returns its exit status (-1 when it could not run) and
// its merged output.
int run(const std::vector<std::string>& argv, std::string* output = nullptr,
        const char* envName = nullptr, const std::string& envValue = {}) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::dup2(pipeFds[1], 2);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    // Set after the fork, so the variable reaches the started program and the parent's environment
    // stays as it was.
    if (envName != nullptr) ::setenv(envName, envValue.c_str(), 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // execvp needs the closing null. It returns only on failure, and the child then leaves with
    // 127, so a program that is not found gives 127 and not -1.
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  // The pipe is read to its end before waitpid: a child with more output than the pipe holds would
  // block, and waiting first would then never finish. The end is seen only because the parent has
  // closed its own writing side.
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) < 0) return -1;
  if (output != nullptr) *output = text;
  // A program killed by a signal has no exit status and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr const char* kNamespaceVariable = "QV_CONNECTIVITY_TEST_NETNS";

// A network namespace of the test's own, deleted however the test ends.
class Namespace {
 public:
  static std::optional<Namespace> create(std::string* whyNot) {
    // The process id keeps test runs at the same time from using the same name.
    std::string name = "qv-conn-" + std::to_string(::getpid());
    if (run({"ip", "netns", "add", name}, whyNot) != 0) return std::nullopt;
    return Namespace(std::move(name));
  }
  // The moved-from object is left with an empty name, which the destructor skips, so the namespace
  // is deleted once.
  Namespace(Namespace&& other) noexcept : name_(std::exchange(other.name_, {})) {}
  Namespace& operator=(Namespace&&) = delete;
  ~Namespace() {
    if (!name_.empty()) run({"ip", "netns", "del", name_});
  }
  const std::string& name() const { return name_; }

 private:
  explicit Namespace(std::string name) : name_(std::move(name)) {}
  std::string name_;
};

TEST(LinuxConnectivityInNamespace, KindsFollowVethUpAddressDown) {
  std::string whyNot;
  auto ns = Namespace::create(&whyNot);
  if (!ns) {
    GTEST_SKIP() << "cannot create a network namespace (needs root or CAP_NET_ADMIN and "
                    "iproute2): "
                 << whyNot;
  }
  // The watching half runs in the namespace, with its own view of /sys.
  std::string output;
  // Resolved here because /proc/self/exe names whichever program reads it, and in the started
  // process that would first be `ip`.
  const auto self = std::filesystem::read_symlink("/proc/self/exe").string();
  const int status =
      run({"ip", "netns", "exec", ns->name(), self, "--gtest_also_run_disabled_tests",
           "--gtest_filter=LinuxConnectivityNamespaceChild.DISABLED_FollowsTheInterfaces"},
          &output, kNamespaceVariable, ns->name());
  EXPECT_EQ(status, 0) << output;
  // A zero status is not enough: gtest can also exit with 0 when the filter matches no test.
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

// stat() follows links, so two paths are equal when they lead to the same inode on the same
// device. If either cannot be read the answer is false, and the guard below refuses to go on.
bool sameNamespace(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Run only by the test above, inside its namespace.
TEST(LinuxConnectivityNamespaceChild, DISABLED_FollowsTheInterfaces) {
  const char* nsName = std::getenv(kNamespaceVariable);
  ASSERT_NE(nsName, nullptr) << "started by LinuxConnectivityInNamespace only";
  const std::string name = nsName;
  // It changes interfaces: refuse to run anywhere but in the namespace made for it.
  ASSERT_TRUE(sameNamespace("/run/netns/" + name, "/proc/self/ns/net"));

  // Returns a bool so that the caller can stop with ASSERT_TRUE; ASSERT macros cannot be used in a
  // function that returns a value.
  const auto ip = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"ip", "-n", name});
    std::string out;
    const int status = run(args, &out);
    EXPECT_EQ(status, 0) << out;
    return status == 0;
  };

  runtime::TestLoop loop;
  LinuxConnectivitySource source;
  Listener listener;
  listener.listen(source);
  // Waits for one report more than there are now: with two received, it waits for the third and
  // compares reports[2]. Reports are added only while the loop runs, so none slips in during the
  // `ip` commands between two calls.
  const auto expectNext = [&](const Report& expected) {
    const std::size_t want = listener.reports.size() + 1;
    EXPECT_TRUE(pumpUntil(loop, [&] { return listener.reports.size() >= want; }))
        << "no report; expected " << ::testing::PrintToString(expected);
    if (listener.reports.size() >= want) {
      EXPECT_EQ(listener.reports[want - 1], expected);
    }
  };

  expectNext({K::none});
  ASSERT_TRUE(ip({"link", "set", "lo", "up"}));  // loopback never counts
  ASSERT_TRUE(ip({"link", "add", "qv0", "type", "veth", "peer", "name", "qv1"}));
  // A veth end has carrier only while its peer is up, so qv1 must be up for qv0 to count.
  ASSERT_TRUE(ip({"link", "set", "qv1", "up"}));
  ASSERT_TRUE(ip({"link", "set", "qv0", "up"}));  // up, but only a link-local address
  ASSERT_TRUE(ip({"addr", "add", "10.77.0.1/24", "dev", "qv0"}));
  expectNext({K::ethernet});
  ASSERT_TRUE(ip({"link", "set", "qv0", "down"}));
  expectNext({K::none});
  ASSERT_TRUE(ip({"link", "set", "qv0", "up"}));  // the IPv4 address stayed
  expectNext({K::ethernet});
  ASSERT_TRUE(ip({"addr", "del", "10.77.0.1/24", "dev", "qv0"}));
  expectNext({K::none});
  // With nodad the address skips duplicate detection and is usable at once, without a tentative
  // phase first.
  ASSERT_TRUE(ip({"-6", "addr", "add", "2001:db8::1/64", "dev", "qv0", "nodad"}));
  expectNext({K::ethernet});
  ASSERT_TRUE(ip({"link", "del", "qv0"}));
  expectNext({K::none});

  // Anything still in flight would be a repeated or spurious report.
  pumpUntil(
      loop, [] { return false; }, 300ms);
  EXPECT_EQ(listener.reports, (std::vector<Report>{{K::none},
                                                   {K::ethernet},
                                                   {K::none},
                                                   {K::ethernet},
                                                   {K::none},
                                                   {K::ethernet},
                                                   {K::none}}));
  EXPECT_TRUE(listener.errors.empty());
}

}  // namespace
}  // namespace qv::platform
