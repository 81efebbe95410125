#include "browser_plugin/webview2/adapter/view_drop_target.h"

#include "browser_plugin/webview2/adapter/hresult.h"
#include "toolkit/runtime/log.h"

namespace qv::browser_plugin::webview2 {
namespace {

class ViewDropTarget final : public ComObject<IDropTarget, IID_IDropTarget> {
 public:
  ViewDropTarget(HWND window, std::weak_ptr<DropViews> views)
      : window_(window), views_(std::move(views)) {}

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL at,
                                      DWORD* effect) override {
    if (effect == nullptr) return E_INVALIDARG;
    data_ = ComPtr<IDataObject>::share(data);
    told_ = false;
    step(DragStep::enter, keys, at, *effect);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL at, DWORD* effect) override {
    if (effect == nullptr) return E_INVALIDARG;
    step(DragStep::over, keys, at, *effect);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    DWORD none = DROPEFFECT_NONE;
    step(DragStep::leave, 0, std::nullopt, none);
    data_ = {};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override {
    if (effect == nullptr) return E_INVALIDARG;
    data_ = ComPtr<IDataObject>::share(data);
    step(DragStep::drop, keys, at, *effect);
    data_ = {};
    return S_OK;
  }

 private:
  // `effect` comes in as what the source allows and goes out as what the view under the
  // point takes: nothing where no view takes the drag.
  void step(DragStep what, DWORD keys, std::optional<POINTL> screen, DWORD& effect) {
    const DWORD allowed = effect;
    effect = DROPEFFECT_NONE;
    const std::shared_ptr<DropViews> views = views_.lock();
    std::optional<DropSpot> spot;
    if (views && screen) {
      POINT client{screen->x, screen->y};
      if (ScreenToClient(window_, &client)) spot = views->spotAt(client);
    }
    const auto view = spot ? std::optional(spot->textureId) : std::nullopt;
    for (const DragRouting::Send& send : routing_.route(what, view)) {
      if (!views) break;
      DWORD taken = allowed;
      try {
        const PixelPoint point = spot ? spot->point : PixelPoint{};
        views->drag(send.view, send.step, data_.get(), keys, point, taken);
      } catch (const HResultError& e) {
        // A page that takes no drops, or a view that failed or went, is out of this drag.
        if (!told_) runtime::log("a drag did not reach its page: ", e.what());
        told_ = true;
        routing_.forget(send.view);
        continue;
      }
      if (send.step != DragStep::leave) effect = taken & allowed;
    }
  }

  HWND window_;
  std::weak_ptr<DropViews> views_;
  ComPtr<IDataObject> data_;
  DragRouting routing_;
  bool told_ = false;  // one line per drag, not one per move
};

}  // namespace

ComPtr<IDropTarget> makeViewDropTarget(HWND window, std::weak_ptr<DropViews> views) {
  return ComPtr<IDropTarget>::adopt(new ViewDropTarget(window, std::move(views)));
}

}  // namespace qv::browser_plugin::webview2
