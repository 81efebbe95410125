#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "platform/device_info.h"
#include "platform/path_provider.h"
#include "platform/preference_store.h"
#include "platform/secure_random.h"
#include "toolkit/runtime/pending.h"

namespace qv::platform {

// The platform services of the process, filled at start-up. Asking for one that was not
// registered is a StateError, raised where the service is used.
class Services {
 public:
  Services() = default;
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  void setDeviceInfoSource(std::unique_ptr<DeviceInfoSource> source);
  void setPathProvider(std::unique_ptr<PathProvider> provider);
  void setPreferenceStoreFactory(std::unique_ptr<PreferenceStoreFactory> factory);
  void setSecureRandom(std::unique_ptr<SecureRandom> random);

  DeviceInfoSource& deviceInfoSource() const;
  PathProvider& pathProvider() const;
  SecureRandom& secureRandom() const;

  // The store, opened once per process: callers share one opening and then one store.
  // A failed opening is not kept, so the next call opens anew.
  runtime::Pending<std::shared_ptr<PreferenceStore>> preferenceStore();

 private:
  std::unique_ptr<DeviceInfoSource> deviceInfo_;
  std::unique_ptr<PathProvider> paths_;
  std::unique_ptr<PreferenceStoreFactory> preferences_;
  std::unique_ptr<SecureRandom> random_;
  std::optional<runtime::Pending<std::shared_ptr<PreferenceStore>>> opening_;
};

// One platform implementation to register at start-up. install may throw.
struct Registration {
  std::string service;
  std::function<void(Services&)> install;
};

// Runs the registrations in order, each in its own guard. A failure prints one line on
// the console and the next registration runs. Returns how many failed.
int registerServices(Services& services, std::span<const Registration> registrations,
                     std::ostream& console);

// The line printed for a failed registration (without the line feed).
std::string registrationFailureLine(const std::string& service, const std::string& error);

}  // namespace qv::platform
