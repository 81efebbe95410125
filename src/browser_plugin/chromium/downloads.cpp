#include "browser_plugin/chromium/downloads.h"

#include "browser_plugin/chromium/download_folder.h"
#include "browser_plugin/chromium/json_fields.h"
#include "toolkit/runtime/log.h"

namespace qv::browser_plugin {
namespace {

// The engine's name for a download's file: its id, which the engine makes itself.
bool safeGuid(const std::string& guid) {
  if (guid.empty() || guid.size() > 64) return false;
  for (char c : guid) {
    bool ok =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

Downloads::Downloads(std::string folder, DownloadNotices* notices, Hooks hooks)
    : folder_(std::move(folder)), notices_(notices), hooks_(std::move(hooks)) {}

Downloads::~Downloads() {
  // Unfinished downloads leave no empty reserved names behind.
  for (auto& [guid, d] : downloads_) std::remove(d.path.c_str());
}

void Downloads::willBegin(std::int64_t textureId, const json& params) {
  auto guid = stringField(params, "guid");
  if (!guid || !safeGuid(*guid) || downloads_.count(*guid)) return;
  InProgress d{textureId, stringField(params, "url").value_or(""), {}};
  try {
    d.path = reserveFileName(folder_, stringField(params, "suggestedFilename").value_or(""));
  } catch (const std::exception& e) {
    runtime::log("download refused: ", e.what());
    hooks_.cancel(*guid);
    hooks_.emit(textureId, protocol::encodeEvent(protocol::WebviewDownloadEvent{
                               protocol::WebviewDownloadEventKind::completed, d.url, "", 0, 0}));
    return;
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
  InProgress d = it->second;
  auto bytes = [&](const char* key) {
    return static_cast<std::int64_t>(numberField(params, key).value_or(0));
  };
  protocol::WebviewDownloadEventKind kind = protocol::WebviewDownloadEventKind::inProgress;
  if (state == "completed" || state == "canceled") {
    kind = protocol::WebviewDownloadEventKind::completed;
    finish(*guid, d, state);
    downloads_.erase(it);
  }
  hooks_.emit(d.textureId, protocol::encodeEvent(protocol::WebviewDownloadEvent{
                               kind, d.url, d.path, bytes("receivedBytes"), bytes("totalBytes")}));
}

void Downloads::finish(const std::string& guid, InProgress& d, const std::string& state) {
  std::string written = folder_ + "/" + guid;
  if (state == "completed" && std::rename(written.c_str(), d.path.c_str()) == 0) {
    if (notices_) notices_->saved(d.path);
    return;
  }
  if (state == "completed") {
    runtime::log("the download of ", d.url, " was not found in ", folder_);
  }
  std::remove(written.c_str());
  std::remove(d.path.c_str());
  d.path.clear();
}

void Downloads::forget(std::int64_t textureId) {
  for (auto& [guid, d] : downloads_) {
    if (d.textureId == textureId) d.textureId = -1;
  }
}

}  // namespace qv::browser_plugin
