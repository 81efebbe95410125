/*
 * Follows each engine download from its announcement to its end. willBegin checks the gate and the
 * disk, reserves a name and records the download under its guid; progress looks the guid up,
 * passes the state on as an event, and at the end has finish move the file into place or remove
 * it. Refused downloads are not in downloads_, so later progress for them is dropped. The empty
 * file at the reserved path belongs to this class until finish has run.
 */
#include "browser_plugin/chromium/downloads.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "browser_plugin/chromium/download_folder.h"
#include "browser_plugin/chromium/json_fields.h"
#include "platform/linux/user_folders.h"
#include "toolkit/runtime/log.h"

namespace qv::browser_plugin {
namespace {

// The engine's name for a download's file: its id, which the engine makes itself.
bool safeGuid(const std::string& guid) {
  // The id becomes a file name under partial_ that is later moved or removed. With neither '/' nor
  // '.' allowed, it cannot name anything outside that folder.
  if (guid.empty() || guid.size() > 64) return false;
  for (char c : guid) {
    bool ok =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::optional<std::uint64_t> statvfsFreeSpace(const std::string& folder) {
  struct statvfs st {};
  if (::statvfs(folder.c_str(), &st) != 0) return std::nullopt;
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
  // bytes give 4096000. The cast comes first so that the product is 64 bits wide.
  return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

// Moves the finished file to its name; across file systems by a copy.
bool moveFile(const std::string& from, const std::string& to) {
  // rename replaces the empty reserved file in one step. Only EXDEV, meaning two file systems,
  // leads to the copy; other errors are final.
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  std::error_code ec;
  // The target exists already as the reserved name, so without overwrite_existing the copy would
  // fail.
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return false;
  // A leftover source does not undo the success: the file is already complete under its name.
  std::filesystem::remove(from, ec);
  return true;
}

// The partial folder is the user's alone, and what an earlier run left in it is dropped.
void preparePartialFolder(const std::string& folder) {
  try {
    platform::linux_platform::ensurePrivateFolder(folder);
  } catch (const std::exception& e) {
    // If the folder cannot be made private, nothing in it is deleted; the failure is logged and
    // construction goes on.
    runtime::log("downloads: ", e.what());
    return;
  }
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code ignored;
    std::filesystem::remove_all(it->path(), ignored);
  }
}

}  // namespace

Downloads::Downloads(std::string folder, std::string partialFolder, DownloadNotices* notices,
                     Hooks hooks)
    : folder_(std::move(folder)),
      partial_(partialFolder.empty() ? folder_ : std::move(partialFolder)),
      notices_(notices),
      hooks_(std::move(hooks)) {
  // Filled in before any download starts, because roomFor calls the hook without testing it.
  if (!hooks_.freeSpace) hooks_.freeSpace = statvfsFreeSpace;
  // When both are the same folder it must not be prepared: emptying it would delete the user's
  // earlier downloads.
  if (partial_ != folder_) preparePartialFolder(partial_);
}

Downloads::~Downloads() {
  // Unfinished downloads leave no empty reserved names behind.
  for (auto& [guid, d] : downloads_) std::remove(d.path.c_str());
}

void Downloads::willBegin(std::int64_t textureId, const json& params,
                          std::optional<runtime::TimePoint> activatedAt, runtime::TimePoint now) {
  auto guid = stringField(params, "guid");
  // A repeated guid is ignored, as a second entry would reserve another name and lose track of the
  // first.
  if (!guid || !safeGuid(*guid) || downloads_.count(*guid)) return;
  InProgress d{textureId, stringField(params, "url").value_or(""), {}};
  if (auto refusal = gates_[textureId].refusal(activatedAt, now)) {
    return refuse(textureId, *guid, d.url, *refusal);
  }
  // The size is not used yet, so this asks only whether the margin is free now; progress asks
  // again with the bytes still to come.
  if (!roomFor(0)) return refuse(textureId, *guid, d.url, DownloadGate::kDiskAlmostFull);
  try {
    d.path = reserveFileName(folder_, stringField(params, "suggestedFilename").value_or(""));
  } catch (const std::exception& e) {
    return refuse(textureId, *guid, d.url, DownloadGate::kStoppedBecause + std::string(e.what()));
  }
  downloads_[*guid] = d;
  hooks_.emit(textureId, protocol::encodeEvent(protocol::WebviewDownloadEvent{
                             protocol::WebviewDownloadEventKind::started, d.url, d.path, 0, 0}));
}

void Downloads::progress(const json& params) {
  auto guid = stringField(params, "guid");
  if (!guid) return;
  auto it = downloads_.find(*guid);
  if (it == downloads_.end()) return;
  std::string state = stringField(params, "state").value_or("");
  // A copy, because the entry is erased below while its url, path and texture id are still needed.
  // finish clears the path in this copy when nothing was saved, and the event then carries an
  // empty path.
  InProgress d = it->second;
  auto bytes = [&](const char* key) {
    return static_cast<std::int64_t>(numberField(params, key).value_or(0));
  };
  const auto received = bytes("receivedBytes");
  const auto total = bytes("totalBytes");
  // With a total of 100 and 40 received, 60 bytes are still to come. A total that is missing or
  // not above the received count gives 0, so only the margin is tested.
  if (state == "inProgress" &&
      !roomFor(total > received ? static_cast<std::uint64_t>(total - received) : 0)) {
    // The files and the entry go before the engine is told to cancel, so a later "canceled" report
    // finds no entry and sends no second event.
    finish(*guid, d, "canceled");
    downloads_.erase(it);
    return refuse(d.textureId, *guid, d.url, DownloadGate::kDiskAlmostFull);
  }
  protocol::WebviewDownloadEventKind kind = protocol::WebviewDownloadEventKind::inProgress;
  if (state == "completed" || state == "canceled") {
    kind = protocol::WebviewDownloadEventKind::completed;
    finish(*guid, d, state);
    downloads_.erase(it);
  }
  hooks_.emit(d.textureId, protocol::encodeEvent(protocol::WebviewDownloadEvent{
                               kind, d.url, d.path, bytes("receivedBytes"), bytes("totalBytes")}));
}

// The instance sees a refusal as a completed event with an empty path, the same form as a download
// that was canceled.
void Downloads::refuse(std::int64_t textureId, const std::string& guid, const std::string& url,
                       const std::string& why) {
  runtime::log(why, ": ", url);
  hooks_.cancel(guid);
  hooks_.emit(textureId, protocol::encodeEvent(protocol::WebviewDownloadEvent{
                             protocol::WebviewDownloadEventKind::completed, url, "", 0, 0}));
  if (notices_) notices_->stopped(why);
}

bool Downloads::roomFor(std::uint64_t still) const {
  // Both folders are tested since they may lie on different file systems, where the final move is
  // a copy that needs the space again.
  for (const auto* folder : {&partial_, &folder_}) {
    if (!DownloadGate::roomFor(hooks_.freeSpace(*folder), still)) return false;
  }
  return true;
}

void Downloads::finish(const std::string& guid, InProgress& d, const std::string& state) {
  std::string written = partial_ + "/" + guid;
  // A failed move falls through to the cleanup, so the reserved name does not stay behind as an
  // empty file.
  if (state == "completed" && moveFile(written, d.path)) {
    if (notices_) notices_->saved(d.path);
    return;
  }
  if (state == "completed") {
    runtime::log("the download of ", d.url, " was not found in ", partial_);
  }
  std::remove(written.c_str());
  std::remove(d.path.c_str());
  d.path.clear();
}

void Downloads::forget(std::int64_t textureId) {
  // A later instance with the same id starts with a fresh gate. Running downloads get texture id
  // -1, but still finish and give their notices.
  gates_.erase(textureId);
  for (auto& [guid, d] : downloads_) {
    if (d.textureId == textureId) d.textureId = -1;
  }
}

}  // namespace qv::browser_plugin
