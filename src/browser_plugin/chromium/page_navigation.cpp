/*
 * Turns the engine's events about one page into the shell's address, loading, error, history and
 * title events. A page goes through restart() and attached(), then handle() takes its events;
 * until speak(), frames and main-document requests are tracked but address and loading changes are
 * withheld. A failure during a load waits in failure_ until loading stops, so completion is told
 * before the error. History makes a round trip: a hook asks for it and history() receives the
 * answer.
 */
#include "browser_plugin/chromium/page_navigation.h"

#include <utility>

#include "browser_plugin/chromium/json_fields.h"
#include "browser_plugin/chromium/net_errors.h"
#include "browser_plugin/common/text_limits.h"

namespace qv::browser_plugin {
namespace {

// Main-document requests remembered at most; a page that makes more forgets the older ones.
constexpr std::size_t kTrackedRequests = 64;

}  // namespace

// Only the first call after restart() finds quiet_ set and arms beforeFirstDocument_. Later loads
// leave it alone, so the history is not restarted at each of them.
void PageNavigation::speak() {
  if (quiet_) beforeFirstDocument_ = true;
  quiet_ = false;
}

void PageNavigation::restart() {
  mainDocumentRequests_.clear();
  loading_ = false;
  failure_.reset();
  quiet_ = true;
  beforeFirstDocument_ = false;
}

// Replaces the whole frame set, so frame ids of an earlier page no longer count as owned.
void PageNavigation::attached(const std::string& mainFrameId) {
  mainFrameId_ = mainFrameId;
  frames_ = {mainFrameId};
}

void PageNavigation::detached() {
  loading_ = false;
  failure_.reset();
}

bool PageNavigation::handle(const std::string& method, const json& params) {
  if (method == "Page.frameNavigated") {
    frameNavigated(params);
  } else if (method == "Page.navigatedWithinDocument") {
    auto frameId = stringField(params, "frameId");
    auto url = stringField(params, "url");
    // True means the event was navigation's, not that something was emitted: moves in subframes
    // and on a quiet page are consumed here.
    if (!frameId || !url || *frameId != mainFrameId_ || quiet_) return true;
    emit(protocol::UrlChanged{*url});
    if (hooks_.historyWanted) hooks_.historyWanted();
  } else if (method == "Page.frameAttached") {
    if (auto frameId = stringField(params, "frameId")) frames_.insert(*frameId);
  } else if (method == "Page.frameStartedLoading") {
    // A repeated start during a load emits nothing. On a quiet page loading_ stays false, so the
    // matching stop is ignored by loadingStopped() too.
    if (stringField(params, "frameId").value_or("") != mainFrameId_ || loading_ || quiet_) {
      return true;
    }
    loading_ = true;
    failure_.reset();
    emit(protocol::LoadingStateChanged{protocol::LoadingState::loading});
  } else if (method == "Page.frameStoppedLoading") {
    if (stringField(params, "frameId").value_or("") == mainFrameId_) loadingStopped();
  } else if (method == "Network.requestWillBeSent") {
    if (stringField(params, "type").value_or("") != "Document" ||
        stringField(params, "frameId").value_or("") != mainFrameId_) {
      return true;
    }
    // Ids leave the set singly only when their request fails, so successful ones would pile up.
    // With 64 held, the next request empties the set and is then the only one remembered; a later
    // failure of a forgotten request is ignored.
    if (mainDocumentRequests_.size() >= kTrackedRequests) mainDocumentRequests_.clear();
    if (auto id = stringField(params, "requestId")) mainDocumentRequests_.insert(*id);
  } else if (method == "Network.loadingFailed") {
    loadingFailed(params);
  } else {
    return false;
  }
  return true;
}

void PageNavigation::frameNavigated(const json& params) {
  const json& frame = objectField(params, "frame");
  auto id = stringField(frame, "id");
  if (!id) return;
  frames_.insert(*id);
  // A frame with a parent is a subframe: it is recorded as owned and changes nothing else.
  if (field(frame, "parentId")) return;
  mainFrameId_ = *id;
  // Told even while the page is quiet, unlike the address below.
  if (hooks_.documentChanged) hooks_.documentChanged();
  if (quiet_) return;
  // A failed load shows the engine's error page; the address that failed is the one to tell.
  auto url = stringField(frame, "unreachableUrl");
  if (!url) url = stringField(frame, "url");
  if (!url) return;
  emit(protocol::UrlChanged{*url});
  // The history is wanted once it starts with this document.
  if (std::exchange(beforeFirstDocument_, false) && hooks_.firstDocument) {
    return hooks_.firstDocument();
  }
  if (hooks_.historyWanted) hooks_.historyWanted();
}

void PageNavigation::loadingFailed(const json& params) {
  auto requestId = stringField(params, "requestId");
  if (!requestId || !mainDocumentRequests_.count(*requestId)) return;
  mainDocumentRequests_.erase(*requestId);
  auto errorText = stringField(params, "errorText").value_or("");
  // Aborted loads are ones replaced by another navigation, or downloads: not failures.
  if (errorText == "net::ERR_ABORTED" || quiet_) return;
  const protocol::WebErrorStatus status = webErrorStatusForNetError(errorText);
  // During a load the error is kept for loadingStopped(); outside one no stop will follow to
  // deliver it, so it goes out at once.
  if (loading_) {
    failure_ = status;
  } else {
    emit(protocol::LoadError{status});
  }
}

void PageNavigation::loadingStopped() {
  if (!loading_) return;
  loading_ = false;
  emit(protocol::LoadingStateChanged{protocol::LoadingState::navigationCompleted});
  // After the completion, so that the error stays on screen.
  if (failure_) emit(protocol::LoadError{*std::exchange(failure_, std::nullopt)});
  if (hooks_.historyWanted) hooks_.historyWanted();
  if (hooks_.loadEnded) hooks_.loadEnded();
}

// Clearing loading_ makes a late stop event emit no completion, and dropping failure_ keeps an
// older error from following this one.
void PageNavigation::crashed() {
  loading_ = false;
  failure_.reset();
  emit(protocol::LoadError{protocol::WebErrorStatus::unexpectedError});
}

void PageNavigation::history(const json& history) {
  auto index = intField(history, "currentIndex");
  auto* entries = field(history, "entries");
  if (!index || !entries || !entries->is_array()) return;
  const auto count = static_cast<std::int64_t>(entries->size());
  // With three entries, index 1 allows back and forward; index 2 allows back only, as 2 < 2 is
  // false.
  emit(protocol::HistoryChanged{*index > 0, *index < count - 1});
  if (*index >= 0 && *index < count) {
    if (auto t = stringField((*entries)[static_cast<std::size_t>(*index)], "title")) title(*t);
  }
}

void PageNavigation::title(const std::string& title) {
  auto capped = cappedTitle(title);
  // Compared after capping, so titles that differ only in the part cut off emit one event.
  if (capped == lastTitle_) return;
  lastTitle_ = capped;
  emit(protocol::TitleChanged{std::move(capped)});
}

}  // namespace qv::browser_plugin
