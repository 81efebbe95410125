#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "toolkit/runtime/pending.h"

namespace qv::platform {

// A stored value keeps its type: reading text where a number was stored is an error.
using PreferenceValue = std::variant<bool, std::int64_t, double, std::string>;

// The name of a value's type, for messages.
const char* preferenceTypeName(const PreferenceValue& value);

// The current user's key-value preferences, all read into memory when the store is opened.
class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;

  // From memory; absent when nothing is stored under the key.
  virtual std::optional<PreferenceValue> get(const std::string& key) const = 0;

  // Updates memory at once, then persists. The result tells whether the value reached
  // permanent storage; memory keeps the value either way.
  virtual runtime::Pending<bool> set(const std::string& key, PreferenceValue value) = 0;

  // Throws qv::TypeError when the value under the key is not text.
  std::optional<std::string> getString(const std::string& key) const;
  runtime::Pending<bool> setString(const std::string& key, std::string value) {
    return set(key, PreferenceValue(std::move(value)));
  }
};

// Opens the store. Each call reads the stored values afresh; Services keeps the one
// store of the process.
class PreferenceStoreFactory {
 public:
  virtual ~PreferenceStoreFactory() = default;

  // Fails with a message naming the file when stored values exist but cannot be read.
  virtual runtime::Pending<std::shared_ptr<PreferenceStore>> open() = 0;
};

}  // namespace qv::platform
