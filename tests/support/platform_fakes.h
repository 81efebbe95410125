#pragma once

// Fakes of the platform services for tests of their users.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/device_info.h"
#include "platform/preference_store.h"
#include "platform/secure_random.h"
#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/pending.h"

namespace qv::testing {

// Each query waits until the test answers it.
class FakeDeviceInfoSource final : public platform::DeviceInfoSource {
 public:
  runtime::Pending<platform::DeviceInfo> query() override {
    queries_.emplace_back();
    return queries_.back().pending();
  }
  int queryCount() const { return static_cast<int>(queries_.size()); }
  void answer(platform::DeviceInfo info, int query = 0) { queries_.at(query).complete(info); }
  void fail(const std::string& message, int query = 0) {
    queries_.at(query).completeError(std::make_exception_ptr(Error(message)));
  }

 private:
  std::vector<runtime::Completer<platform::DeviceInfo>> queries_;
};

// What a fake store keeps "on disk": survives a new store opened on it.
struct FakeDisk {
  std::map<std::string, platform::PreferenceValue> values;
  bool writable = true;
  int writes = 0;
};

class FakePreferenceStore final : public platform::PreferenceStore {
 public:
  explicit FakePreferenceStore(std::shared_ptr<FakeDisk> disk)
      : disk_(std::move(disk)), memory_(disk_->values) {}

  std::optional<platform::PreferenceValue> get(const std::string& key) const override {
    auto it = memory_.find(key);
    if (it == memory_.end()) return std::nullopt;
    return it->second;
  }
  runtime::Pending<bool> set(const std::string& key, platform::PreferenceValue value) override {
    memory_[key] = value;
    if (!disk_->writable) return runtime::Pending<bool>::value(false);
    ++disk_->writes;
    disk_->values[key] = std::move(value);
    return runtime::Pending<bool>::value(true);
  }

 private:
  std::shared_ptr<FakeDisk> disk_;
  std::map<std::string, platform::PreferenceValue> memory_;
};

// Opens stores on one FakeDisk; an opening can be made to fail or to wait.
class FakePreferenceStoreFactory final : public platform::PreferenceStoreFactory {
 public:
  explicit FakePreferenceStoreFactory(std::shared_ptr<FakeDisk> disk) : disk_(std::move(disk)) {}

  runtime::Pending<std::shared_ptr<platform::PreferenceStore>> open() override {
    ++opens;
    if (openError) {
      return runtime::Pending<std::shared_ptr<platform::PreferenceStore>>::failure(
          Error(*openError));
    }
    return runtime::Pending<std::shared_ptr<platform::PreferenceStore>>::value(
        std::make_shared<FakePreferenceStore>(disk_));
  }

  std::optional<std::string> openError;
  int opens = 0;

 private:
  std::shared_ptr<FakeDisk> disk_;
};

// Hands out a fixed byte pattern, then the next one: bytes i of call n are n * 16 + i.
class CountingRandom final : public platform::SecureRandom {
 public:
  void fill(std::span<std::uint8_t> bytes) override {
    for (auto& b : bytes) b = next_++;
  }

 private:
  std::uint8_t next_ = 0;
};

}  // namespace qv::testing
