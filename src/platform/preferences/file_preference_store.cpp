/*
 * Keeps preferences in memory and mirrors them to one file. Opening clears old temporary files,
 * reads the file through the access object and decodes it; damaged content is moved aside before
 * an empty store is handed out, while an unreadable file ends the opening. From then on the store
 * answers reads from its map alone, and each set writes the whole map back through the same access
 * object.
 */
#include "platform/preferences/file_preference_store.h"

#include <chrono>
#include <string>
#include <system_error>
#include <utility>

#include "platform/path_text.h"
#include "platform/preferences/preference_file.h"
#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/unhandled.h"

namespace qv::platform {
namespace {

Error unreadable(const std::filesystem::path& file, const std::string& cause) {
  return Error("The preferences file " + quotedPath(file) + " cannot be read: " + cause);
}

// A write in progress in another process is younger than this.
constexpr auto kLeftoverAge = std::chrono::minutes(1);
// Damaged files kept beside the store before a new one is refused.
constexpr int kMaxKeptAside = 20;

// Temporary files that writers killed before their rename left beside the file.
void removeLeftovers(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  // A bare file name has an empty parent path, which cannot be listed, so the current folder
  // stands in.
  const auto folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  // For preferences.qvp the prefix is "preferences.qvp.tmp-".
  const auto prefix = (fs::path(file.filename()) += kTemporaryInfix).native();
  const auto now = fs::file_time_type::clock::now();
  std::error_code ec;
  // The clean-up is best effort: the error-code overloads make a missing folder end the loop, and
  // a file that cannot be examined or removed is skipped, without failing the opening.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const auto& path = it->path();
    if (!path.filename().native().starts_with(prefix)) continue;
    std::error_code fileError;
    // symlink_status does not follow links, so a link with a matching name is left alone.
    if (!fs::is_regular_file(fs::symlink_status(path, fileError))) continue;
    const auto written = fs::last_write_time(path, fileError);
    // A file written 30 seconds ago stays, one written two minutes ago goes. A time in the future
    // gives a negative age, so that file stays too.
    if (fileError || now - written < kLeftoverAge) continue;
    fs::remove(path, fileError);
  }
}

// A damaged file would fail every start: it is kept under a new name for whoever wants to
// look, the preferences start afresh and the report says where the old file went.
void keepAside(const std::filesystem::path& file, const std::string& cause) {
  namespace fs = std::filesystem;
  // The names tried are ".damaged", then ".damaged-2" up to ".damaged-20".
  for (int n = 1; n <= kMaxKeptAside; ++n) {
    auto aside = file;
    aside += n == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(n);
    std::error_code ec;
    // A name counts as free only when it is known not to exist, because rename would replace a
    // file already there. A dangling link or a failed query also counts as taken.
    if (fs::symlink_status(aside, ec).type() != fs::file_type::not_found) continue;
    fs::rename(file, aside, ec);
    // Throwing leaves the damaged file in place and yields no store, so no later set can write
    // over it.
    if (ec) throw unreadable(file, cause + "; it cannot be kept aside: " + ec.message());
    runtime::reportUnhandledError(std::make_exception_ptr(
        Error("The preferences file " + quotedPath(file) + " cannot be read: " + cause +
              "; it is kept as " + quotedPath(aside) + " and the preferences start afresh")));
    return;
  }
  throw unreadable(file, cause + "; " + std::to_string(kMaxKeptAside) +
                             " damaged files are already kept beside it");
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
    // Memory changes before the write and the whole map is encoded, so a later successful set also
    // saves values whose own write failed.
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
  // Tests the member, since the parameter was emptied by the move above.
  if (!access_) throw StateError("a preference store needs a file access");
}

std::shared_ptr<PreferenceStore> FilePreferenceStoreFactory::openNow() const {
  removeLeftovers(file_);
  std::optional<std::string> bytes;
  std::optional<std::string> damage;
  try {
    // This handler must come before the one for Error, its base class; otherwise an oversized file
    // would fail the opening instead of being moved aside.
    bytes = access_->read(file_, kMaxPreferenceFileSize);
  } catch (const FileTooLarge& e) {
    damage = e.what();
  } catch (const Error& e) {
    throw unreadable(file_, e.what());
  }
  PreferenceMap values;
  if (bytes) {
    try {
      // The assignment happens only if decoding succeeds, so a damaged file leaves the map empty
      // rather than partly filled.
      values = decodePreferences(
          std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    } catch (const Error& e) {
      damage = e.what();
    }
  }
  // Runs before the store exists: once it returns, the damaged file has its new name and the first
  // set can write to the old path.
  if (damage) keepAside(file_, *damage);
  return std::make_shared<FilePreferenceStore>(file_, access_, std::move(values));
}

runtime::Pending<std::shared_ptr<PreferenceStore>> FilePreferenceStoreFactory::open() {
  try {
    return runtime::Pending<std::shared_ptr<PreferenceStore>>::value(openNow());
  } catch (...) {
    // Callers of open() thus meet errors from openNow() in the result, not as exceptions.
    return runtime::Pending<std::shared_ptr<PreferenceStore>>::failure(std::current_exception());
  }
}

Registration filePreferenceStoreRegistration(
    std::function<std::unique_ptr<PreferenceFileAccess>()> makeAccess) {
  // The path provider is looked up when the registration is installed, not when it is built, so
  // the provider must be registered earlier in the list.
  return {"preference store", [makeAccess = std::move(makeAccess)](Services& s) {
            s.setPreferenceStoreFactory(std::make_unique<FilePreferenceStoreFactory>(
                s.pathProvider().userDataFolder() / kPreferencesFileName, makeAccess()));
          }};
}

}  // namespace qv::platform
