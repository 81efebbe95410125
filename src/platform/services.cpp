/*
 * Holds the process's services and hands them out by reference, throwing when one was never set.
 * The preference store differs: its factory is kept, and the opening it starts is cached and
 * shared by later calls. Registrations fill the holder one after another, so an install step can
 * use what earlier ones set.
 */
#include "platform/services.h"

#include <exception>

#include "toolkit/runtime/errors.h"

namespace qv::platform {
namespace {

template <class T>
T& require(const std::unique_ptr<T>& service, const char* name) {
  if (!service) throw StateError(std::string("the ") + name + " service is not registered");
  return *service;
}

}  // namespace

void Services::setDeviceInfoSource(std::unique_ptr<DeviceInfoSource> source) {
  deviceInfo_ = std::move(source);
}
void Services::setPathProvider(std::unique_ptr<PathProvider> provider) {
  paths_ = std::move(provider);
}
void Services::setPreferenceStoreFactory(std::unique_ptr<PreferenceStoreFactory> factory) {
  preferences_ = std::move(factory);
  // An opening begun by the former factory is dropped, so the next request uses the new one.
  opening_.reset();
}
void Services::setSecureRandom(std::unique_ptr<SecureRandom> random) {
  random_ = std::move(random);
}

DeviceInfoSource& Services::deviceInfoSource() const {
  return require(deviceInfo_, "device information");
}
PathProvider& Services::pathProvider() const {
  return require(paths_, "path provider");
}
SecureRandom& Services::secureRandom() const {
  return require(random_, "secure random");
}

runtime::Pending<std::shared_ptr<PreferenceStore>> Services::preferenceStore() {
  // An opening still in progress is kept, so callers arriving meanwhile share it; only a finished
  // failure is cleared.
  if (opening_ && opening_->isComplete() && opening_->failed()) opening_.reset();
  if (!opening_) {
    if (!preferences_) {
      // This failure is not cached, so a factory set later works on the next call.
      return runtime::Pending<std::shared_ptr<PreferenceStore>>::failure(
          StateError("the preference store service is not registered"));
    }
    opening_ = preferences_->open();
  }
  return *opening_;
}

std::string registrationFailureLine(const std::string& service, const std::string& error) {
  return "Failed to register the " + service + " platform service: " + error +
         ". The application may not work as expected until this service is removed from "
         "the application's build.";
}

int registerServices(Services& services, std::span<const Registration> registrations,
                     std::ostream& console) {
  int failed = 0;
  for (const auto& registration : registrations) {
    try {
      // Whatever install set before throwing stays set.
      registration.install(services);
    } catch (...) {
      ++failed;
      console << registrationFailureLine(registration.service, textForm(std::current_exception()))
              << '\n'
              << std::flush;
    }
  }
  return failed;
}

}  // namespace qv::platform
