#include "platform/preferences/file_preference_store.h"

#include <string>
#include <utility>

#include "platform/path_text.h"
#include "platform/preferences/preference_file.h"
#include "toolkit/runtime/errors.h"

namespace qv::platform {
namespace {

Error unreadable(const std::filesystem::path& file, const std::string& cause) {
  return Error("The preferences file " + quotedPath(file) + " cannot be read: " + cause);
}

class FilePreferenceStore final : public PreferenceStore {
 public:
  FilePreferenceStore(std::filesystem::path file,
                      std::shared_ptr<const PreferenceFileAccess> access, PreferenceMap values)
      : file_(std::move(file)), access_(std::move(access)), values_(std::move(values)) {}

  std::optional<PreferenceValue> get(const std::string& key) const override {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }

  runtime::Pending<bool> set(const std::string& key, PreferenceValue value) override {
    values_[key] = std::move(value);
    try {
      access_->writeAtomically(file_, encodePreferences(values_));
      return runtime::Pending<bool>::value(true);
    } catch (const Error&) {
      return runtime::Pending<bool>::value(false);
    }
  }

 private:
  std::filesystem::path file_;
  std::shared_ptr<const PreferenceFileAccess> access_;
  PreferenceMap values_;
};

}  // namespace

FilePreferenceStoreFactory::FilePreferenceStoreFactory(std::filesystem::path file,
                                                       std::unique_ptr<PreferenceFileAccess> access)
    : file_(std::move(file)), access_(std::move(access)) {
  if (!access_) throw StateError("a preference store needs a file access");
}

std::shared_ptr<PreferenceStore> FilePreferenceStoreFactory::openNow() const {
  std::optional<std::string> bytes;
  try {
    bytes = access_->read(file_, kMaxPreferenceFileSize);
  } catch (const Error& e) {
    throw unreadable(file_, e.what());
  }
  PreferenceMap values;
  if (bytes) {
    try {
      values = decodePreferences(
          std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    } catch (const Error& e) {
      throw unreadable(file_, e.what());
    }
  }
  return std::make_shared<FilePreferenceStore>(file_, access_, std::move(values));
}

runtime::Pending<std::shared_ptr<PreferenceStore>> FilePreferenceStoreFactory::open() {
  try {
    return runtime::Pending<std::shared_ptr<PreferenceStore>>::value(openNow());
  } catch (...) {
    return runtime::Pending<std::shared_ptr<PreferenceStore>>::failure(std::current_exception());
  }
}

Registration filePreferenceStoreRegistration(
    std::function<std::unique_ptr<PreferenceFileAccess>()> makeAccess) {
  return {"preference store", [makeAccess = std::move(makeAccess)](Services& s) {
            s.setPreferenceStoreFactory(std::make_unique<FilePreferenceStoreFactory>(
                s.pathProvider().userDataFolder() / kPreferencesFileName, makeAccess()));
          }};
}

}  // namespace qv::platform
