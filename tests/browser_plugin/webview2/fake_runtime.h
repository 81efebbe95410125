/*
 * Stands in for the browser, the texture slots and the Downloads folder, so that plugin tests need
 * no real WebView2, window or disk. FakeRuntime makes FakeInstance objects and shares two
 * containers with them: the live instances by texture id, and the log of closings. Commands to an
 * instance pass through record, which either throws a failure armed beforehand or adds a line to
 * calls. Outcomes that come later, readiness and script ids, wait in completers until the test
 * settles them. FakeSlots and FakeDownloadFolder keep plain containers that tests read to see what
 * is still held.
 */
#pragma once

// A browser runtime and instances that record what the channel side asks of them, fail where
// a test says so, and raise the events a test wants.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "browser_plugin/common/file_reservation.h"
#include "browser_plugin/webview2/channels/browser_instance.h"
#include "browser_plugin/webview2/channels/download_folder.h"
#include "browser_plugin/webview2/channels/hresult_error.h"
#include "toolkit/runtime/errors.h"

namespace qv::browser_plugin::webview2::testing {

// An HRESULT is a signed 32-bit number, while the literal is too large for one and so is unsigned.
// The cast keeps the bits: 0x80070005 becomes -2147024891, the number expected in error details.
inline constexpr std::int32_t kAccessDenied = static_cast<std::int32_t>(0x80070005u);
inline constexpr std::int32_t kInvalidArgument = static_cast<std::int32_t>(0x80070057u);

class FakeInstance final : public BrowserInstance {
 public:
  using Live = std::map<std::int64_t, FakeInstance*>;

  // Enters a raw pointer to itself in live, so a test can reach the instance while initialize is
  // still waiting for it. The destructor takes the entry out again.
  FakeInstance(std::int64_t textureId, std::weak_ptr<InstanceEvents> events,
               std::shared_ptr<std::vector<std::string>> closed, std::shared_ptr<Live> live)
      : textureId_(textureId),
        events_(std::move(events)),
        closed_(std::move(closed)),
        live_(std::move(live)) {
    (*live_)[textureId_] = this;
  }
  // Closing an instance that is not ready fails its readiness, so whoever waits on it gets an
  // error and does not hang. The check leaves an outcome already given alone.
  ~FakeInstance() override {
    live_->erase(textureId_);
    closed_->push_back("closed " + std::to_string(textureId_));
    if (!ready_.isCompleted()) {
      ready_.completeError(std::make_exception_ptr(HResultError(kAccessDenied, "Creation")));
    }
  }

  // ---- Test side ----
  void becomeReady() { ready_.complete(); }
  // Needs holdReady to have been set before the creation; otherwise createInstance has already
  // completed ready_.
  void failCreation(std::int32_t code) {
    ready_.completeError(std::make_exception_ptr(HResultError(code, "Creating the controller")));
  }
  // The next call of this operation throws the HRESULT.
  void failNext(const std::string& operation, std::int32_t code) { failures_[operation] = code; }
  // Answers the oldest script still waiting, so answers go in the order of the requests. With none
  // waiting, at(0) throws std::out_of_range.
  void finishScript(const std::string& id) {
    scripts_.at(0).complete(id);
    scripts_.erase(scripts_.begin());
  }
  void failScript(std::int32_t code) {
    scripts_.at(0).completeError(std::make_exception_ptr(HResultError(code, "Adding the script")));
    scripts_.erase(scripts_.begin());
  }
  // Null once the owner of the events object has let it go.
  std::shared_ptr<InstanceEvents> events() const { return events_.lock(); }
  std::vector<std::string> calls;
  std::vector<MouseInput> mouse;
  std::vector<TouchInput> touches;

  // ---- BrowserInstance ----
  runtime::Pending<void> ready() override { return ready_.pending(); }
  void navigate(const std::string& url) override { record("navigate", url); }
  void goBack() override { record("goBack", ""); }
  runtime::Pending<std::string> addScriptOnDocumentCreated(const std::string& source) override {
    // Recorded first, so a refused call throws before a completer is queued and leaves nothing for
    // finishScript to answer.
    record("addScript", source);
    scripts_.emplace_back();
    return scripts_.back().pending();
  }
  void setBackgroundColor(std::uint32_t argb) override {
    std::ostringstream hex;
    // Plain hex without padding: 0x00336699 is recorded as "336699".
    hex << std::hex << argb;
    record("setBackgroundColor", hex.str());
  }
  void setDefaultContextMenus(protocol::ContextMenus menus) override {
    record("setDefaultContextMenus", menus == protocol::ContextMenus::shown ? "shown" : "hidden");
  }
  void setBounds(PixelSize size, double scale) override {
    std::ostringstream text;
    text << size.width << "x" << size.height << " @" << scale;
    record("setBounds", text.str());
  }
  void sendMouse(const MouseInput& input) override {
    record("sendMouse", "");
    // Reached after record, so refused input is in neither list.
    mouse.push_back(input);
  }
  void sendTouch(const TouchInput& input) override {
    record("sendTouch", "");
    touches.push_back(input);
  }
  void takeFocus() override { record("takeFocus", ""); }
  void releaseFocus() override { record("releaseFocus", ""); }

 private:
  void record(const std::string& operation, const std::string& argument) {
    // An armed failure is erased before the throw and so hits one call; the refused call is not
    // added to calls. The operation's name becomes part of the error text, as in "navigate failed
    // (0x80070057)".
    if (auto it = failures_.find(operation); it != failures_.end()) {
      std::int32_t code = it->second;
      failures_.erase(it);
      throw HResultError(code, operation);
    }
    calls.push_back(argument.empty() ? operation : operation + " " + argument);
  }

  std::int64_t textureId_;
  std::weak_ptr<InstanceEvents> events_;
  std::shared_ptr<std::vector<std::string>> closed_;
  std::shared_ptr<Live> live_;
  runtime::Completer<void> ready_;
  std::vector<runtime::Completer<std::string>> scripts_;
  std::map<std::string, std::int32_t> failures_;
};

class FakeRuntime final : public BrowserRuntime {
 public:
  std::optional<std::string> installed = "131.0.2903.70";
  // Thrown before an instance exists, so live and closed see nothing of it. It stays in force
  // until a test resets it.
  std::optional<std::int32_t> refuseCreation;
  // Instances become ready as they are made unless a test holds them.
  bool holdReady = false;
  std::shared_ptr<std::vector<std::string>> closed = std::make_shared<std::vector<std::string>>();
  // The instances not closed yet, by texture id.
  std::shared_ptr<FakeInstance::Live> live = std::make_shared<FakeInstance::Live>();

  std::optional<std::string> version() override { return installed; }
  std::unique_ptr<BrowserInstance> createInstance(std::int64_t textureId,
                                                  std::weak_ptr<InstanceEvents> events) override {
    if (refuseCreation) throw HResultError(*refuseCreation, "CreateCoreWebView2Environment");
    auto instance = std::make_unique<FakeInstance>(textureId, std::move(events), closed, live);
    if (!holdReady) instance->becomeReady();
    return instance;
  }
};

class FakeSlots final : public TextureSlots {
 public:
  // Ids count up from 41 and are not reused after a release, so next - 1 is the id given last.
  std::int64_t reserve() override {
    held.insert(next);
    return next++;
  }
  void release(std::int64_t id) override { held.erase(id); }

  std::int64_t next = 41;
  std::set<std::int64_t> held;
};

// A Downloads folder on a file system the test holds: its names follow the shared rules for
// Windows, files have sizes, and the free space is what the test says.
class FakeDownloadFolder final : public DownloadFolder {
 public:
  static constexpr const char* kFolder = "C:\\Users\\u\\Downloads";

  std::string reserve(const std::string& suggested) override {
    if (refusal) throw Error(*refusal);
    return reserveFileName(kFolder, suggested, FileNames::windows,
                           [this](const std::string& name) -> std::optional<std::string> {
                             std::string path = std::string(kFolder) + "\\" + name;
                             // The name is taken at once with size 0. A path already in the map
                             // answers nullopt, which makes reserveFileName try a numbered name,
                             // such as "report (1).pdf" after "report.pdf".
                             if (!files.emplace(path, 0).second) return std::nullopt;
                             return path;
                           });
  }
  void release(const std::string& path) override {
    // Removes an entry just while it is empty: a file that has content stays, and an unknown path
    // is ignored.
    auto it = files.find(path);
    if (it != files.end() && it->second == 0) files.erase(it);
  }
  std::optional<std::uint64_t> freeSpace() override { return free; }

  std::map<std::string, std::uint64_t> files;  // path and size
  // Absent for a disk that cannot tell its free space.
  std::optional<std::uint64_t> free;
  std::optional<std::string> refusal;  // every reservation fails with it
};

}  // namespace qv::browser_plugin::webview2::testing

namespace qv::channels {

// Readable values in test failures.
inline void PrintTo(const Value& value, std::ostream* out) {
  *out << toDebugString(value);
}

}  // namespace qv::channels
