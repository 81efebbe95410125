#pragma once

#include <memory>

#include "platform/services.h"
#include "shell/utils/shell_services.h"
#include "support/platform_fakes.h"

namespace qv::shell {

// Fake platform services installed for the shell while the scope lives.
class ServicesScope {
 public:
  ServicesScope() {
    auto source = std::make_unique<testing::FakeDeviceInfoSource>();
    deviceInfo_ = source.get();
    services.setDeviceInfoSource(std::move(source));
    auto factory = std::make_unique<testing::FakePreferenceStoreFactory>(disk);
    preferences_ = factory.get();
    services.setPreferenceStoreFactory(std::move(factory));
    services.setSecureRandom(std::make_unique<testing::CountingRandom>());
    ShellServices::install(&services);
  }
  ~ServicesScope() { ShellServices::install(nullptr); }
  ServicesScope(const ServicesScope&) = delete;
  ServicesScope& operator=(const ServicesScope&) = delete;

  testing::FakeDeviceInfoSource* deviceInfo() { return deviceInfo_; }
  testing::FakePreferenceStoreFactory* preferences() { return preferences_; }

  std::shared_ptr<testing::FakeDisk> disk = std::make_shared<testing::FakeDisk>();
  platform::Services services;

 private:
  testing::FakeDeviceInfoSource* deviceInfo_ = nullptr;
  testing::FakePreferenceStoreFactory* preferences_ = nullptr;
};

}  // namespace qv::shell
