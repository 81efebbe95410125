#pragma once

// The outside world of the shell, faked: the browser plugin on the channels, the
// connectivity source and the platform services, installed for the lifetime of the fixture.

#include <memory>
#include <string>

#include "platform/services.h"
#include "shell/screens/shell_environment.h"
#include "shell/utils/native_device_id.h"
#include "shell/utils/shell_services.h"
#include "support/fake_browser_plugin.h"
#include "support/fake_connectivity.h"
#include "support/platform_fakes.h"
#include "support/unhandled_errors.h"
#include "toolkit/channels/messenger.h"
#include "toolkit/testing/tester.h"

namespace qv::testing {

// Answers every query at once with the same record.
class FixedDeviceInfoSource final : public platform::DeviceInfoSource {
 public:
  explicit FixedDeviceInfoSource(platform::DeviceInfo info) : info_(std::move(info)) {}
  runtime::Pending<platform::DeviceInfo> query() override {
    return runtime::Pending<platform::DeviceInfo>::value(info_);
  }

 private:
  platform::DeviceInfo info_;
};

inline constexpr char kStoredDeviceId[] = "3f1c2b7e-8a4d-4c1e-9b2a-5d6e7f809a1b";

class ShellFixture {
 public:
  explicit ShellFixture(graphics::Size window = {800, 600}) : tester(nullptr, window) {
    disk->values[std::string(shell::NativeDeviceId::kPreferenceKey)] =
        platform::PreferenceValue(std::string(kStoredDeviceId));
    auto factory = std::make_unique<FakePreferenceStoreFactory>(disk);
    preferences = factory.get();
    services.setDeviceInfoSource(
        std::make_unique<FixedDeviceInfoSource>(platform::DeviceInfo{"desk-42.example", "Linux"}));
    services.setPreferenceStoreFactory(std::move(factory));
    services.setSecureRandom(std::make_unique<CountingRandom>());
    shell::ShellServices::install(&services);
    shell::ShellEnvironment::install(&environment);
    tester.host().images[shell_logo()] = {880, 240};
  }
  ~ShellFixture() {
    tester.setRoot(nullptr);
    tester.pumpFrame();
    shell::ShellEnvironment::install(nullptr);
    shell::ShellServices::install(nullptr);
  }
  ShellFixture(const ShellFixture&) = delete;
  ShellFixture& operator=(const ShellFixture&) = delete;

  static std::string shell_logo() { return "assets/branding/logo_dark.png"; }

  // Runs what is ready and draws a few frames, requested or not (on a desktop the browser's
  // texture keeps frames coming), so that reports deferred to "after the next frame" have
  // been applied and shown.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      tester.pump(std::chrono::milliseconds(16));
      tester.pumpFrame();
    }
  }

  UnhandledErrors unhandled;
  Tester tester;
  channels::Messenger messenger;
  FakeBrowserPlugin plugin{messenger.native()};
  FakeConnectivitySource connectivity;
  std::shared_ptr<FakeDisk> disk = std::make_shared<FakeDisk>();
  FakePreferenceStoreFactory* preferences = nullptr;
  platform::Services services;
  shell::ShellEnvironment environment{&messenger.shell(), &connectivity};
};

}  // namespace qv::testing
