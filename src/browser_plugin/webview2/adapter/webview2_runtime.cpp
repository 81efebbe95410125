/*
 * Keeps a registry from texture id to live browser instance and routes the window's requests
 * through it. The channel side owns each browser through a wrapper that registers it on
 * construction, unregisters it on destruction and forwards commands straight to it. The window
 * reaches the same browser by texture id, through the runtime object, for placement, drags,
 * cursors and automation. The registry holds plain pointers and owns nothing, so an entry must
 * never outlive its instance.
 */
#include "browser_plugin/webview2/adapter/webview2_runtime.h"

#include "browser_plugin/webview2/adapter/webview2_instance.h"

namespace qv::browser_plugin::webview2 {
namespace {

// An instance that the window can find while it lives.
class PlacedInstance final : public BrowserInstance {
 public:
  PlacedInstance(std::int64_t textureId, std::shared_ptr<ViewPlacements> placements,
                 std::unique_ptr<WebView2Instance> instance)
      : textureId_(textureId), placements_(std::move(placements)), instance_(std::move(instance)) {
    // Registers last, once instance_ is set, so the window can find the view from here on, even
    // before ready() completes.
    placements_->add(textureId_, *instance_);
  }
  // The body runs before the members are destroyed, so the entry goes while the instance still
  // exists and no lookup finds a dangling pointer. The shared placements_ keeps the registry alive
  // for this call even if the runtime object went first.
  ~PlacedInstance() override { placements_->remove(textureId_); }
  PlacedInstance(const PlacedInstance&) = delete;
  PlacedInstance& operator=(const PlacedInstance&) = delete;

  runtime::Pending<void> ready() override { return instance_->ready(); }
  void navigate(const std::string& url) override { instance_->navigate(url); }
  void goBack() override { instance_->goBack(); }
  runtime::Pending<std::string> addScriptOnDocumentCreated(const std::string& source) override {
    return instance_->addScriptOnDocumentCreated(source);
  }
  void setBackgroundColor(std::uint32_t argb) override { instance_->setBackgroundColor(argb); }
  void setDefaultContextMenus(protocol::ContextMenus menus) override {
    instance_->setDefaultContextMenus(menus);
  }
  void setBounds(PixelSize size, double scale) override { instance_->setBounds(size, scale); }
  void sendMouse(const MouseInput& input) override { instance_->sendMouse(input); }
  void sendTouch(const TouchInput& input) override { instance_->sendTouch(input); }
  void takeFocus() override { instance_->takeFocus(); }
  void releaseFocus() override { instance_->releaseFocus(); }

 private:
  std::int64_t textureId_;
  std::shared_ptr<ViewPlacements> placements_;
  std::unique_ptr<WebView2Instance> instance_;
};

}  // namespace

void ViewPlacements::add(std::int64_t textureId, WebView2Instance& instance) {
  instances_[textureId] = &instance;
}

void ViewPlacements::remove(std::int64_t textureId) {
  instances_.erase(textureId);
}

void ViewPlacements::place(std::int64_t textureId, PixelPoint origin, Visibility visibility) {
  auto found = instances_.find(textureId);
  if (found == instances_.end()) return;
  // The origin goes first, so a hidden view is already in its new place when it is shown.
  found->second->setPosition(origin);
  found->second->setVisible(visibility);
}

// The pointer is borrowed: use it at once and don't keep it, since the channel side may destroy
// the instance later.
WebView2Instance* ViewPlacements::find(std::int64_t textureId) const {
  auto found = instances_.find(textureId);
  return found == instances_.end() ? nullptr : found->second;
}

ComPtr<IUnknown> ViewPlacements::automationProviderForWindow(HWND window) const {
  // Asks in ascending order of texture id and stops at the first provider that isn't null.
  for (const auto& [textureId, instance] : instances_) {
    if (auto provider = instance->automationProviderForWindow(window)) return provider;
  }
  return {};
}

void ViewPlacements::hideAll() {
  // Entries stay registered, so a later place() can show the views again. The calls in this loop
  // must not destroy an instance, as that would erase from the map being walked.
  for (auto& [id, instance] : instances_) instance->setVisible(Visibility::hidden);
}

void ViewPlacements::parentMoved() {
  for (auto& [id, instance] : instances_) instance->parentMoved();
}

// loader_ is declared before environment_ and so is built first, which the environment needs.
// Every instance then shares this one environment and host.
WebView2Runtime::WebView2Runtime(const std::wstring& loaderPath, std::wstring userDataFolder,
                                 std::shared_ptr<CompositionHost> host)
    : loader_(std::make_shared<RuntimeLoader>(loaderPath)),
      environment_(std::make_shared<Environment>(loader_, std::move(userDataFolder))),
      host_(std::move(host)) {}

std::optional<std::string> WebView2Runtime::version() {
  return loader_->version();
}

std::unique_ptr<BrowserInstance> WebView2Runtime::createInstance(
    std::int64_t textureId, std::weak_ptr<InstanceEvents> events) {
  // The caller owns the result; the registry only borrows the inner instance. If making that
  // instance throws, nothing has been registered.
  return std::make_unique<PlacedInstance>(
      textureId, placements_,
      std::make_unique<WebView2Instance>(environment_, host_, std::move(events)));
}

void WebView2Runtime::place(std::int64_t textureId, PixelPoint origin, Visibility visibility) {
  placements_->place(textureId, origin, visibility);
}

void WebView2Runtime::windowMinimised() {
  placements_->hideAll();
}

void WebView2Runtime::windowMoved() {
  placements_->parentMoved();
}

void WebView2Runtime::drag(std::int64_t textureId, DragStep step, IDataObject* data, DWORD keys,
                           PixelPoint point, DWORD& effect) {
  WebView2Instance* instance = placements_->find(textureId);
  if (instance == nullptr) {
    // Unlike the lookups below, which return null, a missing view is an error here:
    // ERROR_NOT_FOUND is 1168 (0x490), which becomes HRESULT 0x80070490. `effect` is left as the
    // caller set it.
    throw HResultError(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), "The view has gone");
  }
  instance->drag(step, data, keys, point, effect);
}

HCURSOR WebView2Runtime::pageCursor(std::int64_t textureId) const {
  const WebView2Instance* instance = placements_->find(textureId);
  return instance == nullptr ? nullptr : instance->pageCursor();
}

ComPtr<IUnknown> WebView2Runtime::automationProvider(std::int64_t textureId) const {
  const WebView2Instance* instance = placements_->find(textureId);
  return instance == nullptr ? ComPtr<IUnknown>() : instance->automationProvider();
}

ComPtr<IUnknown> WebView2Runtime::automationProviderForWindow(HWND window) const {
  return placements_->automationProviderForWindow(window);
}

}  // namespace qv::browser_plugin::webview2
