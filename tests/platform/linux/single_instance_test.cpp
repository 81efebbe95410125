/*
 * Tests that one program at a time holds a profile and that a later start can ask the holder to
 * come to the front. The claim rests on a lock and the request travels over a socket, both found
 * by folder and name, so the two sides must use the same pair. The last test covers how that name
 * and folder are chosen.
 */
#include "platform/linux/single_instance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <fstream>
#include <future>

#include "platform/instance_name.h"
#include "support/temp_folder.h"

namespace qv::platform::linux_platform {
namespace {

using namespace std::chrono_literals;

TEST(SingleInstance, TheFirstStartHoldsTheProfileAndALaterOneAsksItToTheFront) {
  testing::TempFolder folder;
  const std::string name = instanceName("/home/u/.local/share/quorvane");
  // A socket file left by a program that died does not stop the next one.
  std::ofstream(folder / (name + ".sock")) << "stale";
  auto first = SingleInstance::claim(folder.path(), name);
  ASSERT_TRUE(first);
  EXPECT_FALSE(SingleInstance::claim(folder.path(), name)) << "the lock is held";
  EXPECT_FALSE(first->takeActivationRequests()) << "nobody asked yet";

  // askToActivate waits for an answer, so it runs on another thread while this one plays the first
  // program and replies.
  auto asking = std::async(std::launch::async,
                           [&] { return SingleInstance::askToActivate(folder.path(), name, 10s); });
  bool asked = false;
  // At most 100 polls of 100 ms, about 10 s, which matches the asker's own timeout.
  for (int i = 0; i < 100 && !asked; ++i) {
    pollfd wait{first->socket(), POLLIN, 0};
    if (::poll(&wait, 1, 100) == 1) asked = first->takeActivationRequests();
  }
  EXPECT_TRUE(asked);
  EXPECT_TRUE(asking.get()) << "the later start heard the answer";

  // Dropping the claim releases the lock and stops the listening, so asking now fails and a new
  // claim succeeds.
  first.reset();
  EXPECT_FALSE(SingleInstance::askToActivate(folder.path(), name, 200ms)) << "nobody listens";
  EXPECT_TRUE(SingleInstance::claim(folder.path(), name)) << "released with the program";
}

TEST(SingleInstance, EachDataFolderHasItsOwnNameAndThePrivateRuntimeFolderIsPreferred) {
  // The path is normalised before it becomes a name, so two spellings of one folder share a lock.
  EXPECT_EQ(instanceName("/a/quorvane"), instanceName("/a/./quorvane"));
  EXPECT_NE(instanceName("/a/quorvane"), instanceName("/b/quorvane"));
  EXPECT_EQ(instanceName("/a/quorvane").rfind("quorvane-", 0), 0u);

  testing::TempFolder runtime;
  const std::filesystem::path data = "/data/quorvane";
  ::chmod(runtime.path().c_str(), 0700);
  EXPECT_EQ(SingleInstance::lockFolder(runtime.path().c_str(), data), runtime.path());
  ::chmod(runtime.path().c_str(), 0777);
  EXPECT_EQ(SingleInstance::lockFolder(runtime.path().c_str(), data), data) << "others may write";
  // An unset, empty, relative or nonexistent runtime folder falls back to the data folder.
  for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative", "/nowhere/x"}) {
    EXPECT_EQ(SingleInstance::lockFolder(unusable, data), data) << (unusable ? unusable : "unset");
  }
}

}  // namespace
}  // namespace qv::platform::linux_platform
