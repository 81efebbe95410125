// The window's drop target: another program's drag reaches the view seen under it, in the
// view's own pixels, and is refused over the window's own painting, by a view that fails, and
// once the views have gone.

#include "browser_plugin/webview2/adapter/view_drop_target.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "browser_plugin/webview2/adapter/hresult.h"

namespace qv::browser_plugin::webview2 {
namespace {

using Lines = std::vector<std::string>;

// Two views side by side: 1 on x 0 to 99 of the client area, 2 on 100 to 199 (its own x from
// 0); the window's own painting beyond.
class TwoViews final : public DropViews {
 public:
  // Each range takes its left edge and not its right, so x 99 is view 1 and x 100 is view 2 at its
  // own x 0. Only x is checked; y passes through unchanged.
  std::optional<DropSpot> spotAt(POINT client) override {
    if (client.x >= 0 && client.x < 100) return DropSpot{1, {client.x, client.y}};
    if (client.x >= 100 && client.x < 200) return DropSpot{2, {client.x - 100, client.y}};
    return std::nullopt;
  }
  // Writes each call down as one line of text, so a test can compare the whole sequence, order
  // included, with a list of strings.
  void drag(std::int64_t view, DragStep step, IDataObject* data, DWORD keys, PixelPoint at,
            DWORD& effect) override {
    std::ostringstream line;
    line << view << " " << name(step);
    // A leave is logged without point, keys or data, so the tests do not pin what the target
    // passes for them.
    if (step != DragStep::leave) {
      line << " " << at.x << " " << at.y << " keys " << keys << (data != nullptr ? " data" : "");
    }
    // Logged before the throw below, so a call that the view refuses still shows in the list.
    lines.push_back(line.str());
    if (refusing.contains(view)) throw HResultError(E_FAIL, "DragEnter");
    // Narrows what the source allows to copy: copy and move (1 | 2 = 3) come out as copy (1).
    effect &= DROPEFFECT_COPY;
  }
  static const char* name(DragStep step) {
    switch (step) {
      case DragStep::enter:
        return "enter";
      case DragStep::over:
        return "over";
      case DragStep::leave:
        return "leave";
      case DragStep::drop:
        return "drop";
    }
    return "?";
  }

  Lines lines;
  // Views whose every call throws, whatever the step.
  std::set<std::int64_t> refusing;
};

// The source's data, which only the runtime reads; the target holds it for the drag.
class SourceData final : public ComObject<IDataObject, IID_IDataObject> {
 public:
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
};

class DropTarget : public ::testing::Test {
 protected:
  DropTarget() {
    // A popup style without a border makes the client area the full 400 by 100, which leaves x 200
    // to 399 as the window's own painting. Without WS_VISIBLE the window is not shown.
    window_ = CreateWindowExW(0, L"STATIC", L"drops", WS_POPUP, 300, 200, 400, 100, nullptr,
                              nullptr, nullptr, nullptr);
    target_ = makeViewDropTarget(window_, views_);
  }
  // The body runs before the members are destroyed, so the window goes while the fixture still
  // holds the target.
  ~DropTarget() override { DestroyWindow(window_); }

  // The screen point of a point of the client area, as the system hands drags over.
  POINTL screen(LONG x, LONG y) const {
    POINT at{x, y};
    ClientToScreen(window_, &at);
    return {at.x, at.y};
  }
  DWORD enter(LONG x, LONG y) {
    // The effect goes in as what the source allows and comes back as what was chosen. Each helper
    // starts again from the full set, so one call's answer cannot narrow the next.
    DWORD effect = kAllowed;
    EXPECT_EQ(target_->DragEnter(data(), MK_LBUTTON, screen(x, y), &effect), S_OK);
    return effect;
  }
  DWORD over(LONG x, LONG y) {
    DWORD effect = kAllowed;
    EXPECT_EQ(target_->DragOver(MK_LBUTTON, screen(x, y), &effect), S_OK);
    return effect;
  }
  DWORD drop(LONG x, LONG y) {
    DWORD effect = kAllowed;
    // No keys here, as the button is up by the time of a drop; the drop's lines therefore read
    // "keys 0" where the others read "keys 1" for MK_LBUTTON.
    EXPECT_EQ(target_->Drop(data(), 0, screen(x, y), &effect), S_OK);
    return effect;
  }
  IDataObject* data() { return source_.get(); }

  static constexpr DWORD kAllowed = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  static constexpr DWORD kNone = DROPEFFECT_NONE;
  static constexpr DWORD kCopy = DROPEFFECT_COPY;
  std::shared_ptr<TwoViews> views_ = std::make_shared<TwoViews>();
  HWND window_ = nullptr;
  ComPtr<IDropTarget> target_;
  // Adopting takes over the reference the new object starts with instead of adding one, which the
  // counts in the test of the held data rely on.
  ComPtr<IDataObject> source_ = ComPtr<IDataObject>::adopt(new SourceData());
};

TEST_F(DropTarget, ADragReachesTheViewUnderItInItsOwnPixels) {
  EXPECT_EQ(enter(10, 5), kCopy);
  // Client x 150 is view 2's x 50. The list expects view 1's leave before view 2's enter, and data
  // on an over line although DragOver carries none: the target has to pass on what DragEnter gave
  // it.
  EXPECT_EQ(over(150, 6), kCopy) << "on to the second view";
  EXPECT_EQ(over(160, 6), kCopy);
  EXPECT_EQ(over(300, 7), kNone) << "over the window's own painting";
  // The drag was over no view just before, so the drop has to enter view 2 first, and both lines
  // carry the drop's own point and keys.
  EXPECT_EQ(drop(120, 8), kCopy);
  EXPECT_EQ(views_->lines, (Lines{"1 enter 10 5 keys 1 data", "1 leave", "2 enter 50 6 keys 1 data",
                                  "2 over 60 6 keys 1 data", "2 leave", "2 enter 20 8 keys 0 data",
                                  "2 drop 20 8 keys 0 data"}));
}

TEST_F(DropTarget, ItHoldsTheSourcesDataOnlyWhileTheDragLasts) {
  enter(10, 5);
  // AddRef returns the count after adding, so the probe counts itself; the Release that follows
  // undoes it and keeps the second reading comparable.
  EXPECT_EQ(source_->AddRef(), 3u) << "ours, the target's, and this count";
  source_->Release();
  drop(10, 5);
  EXPECT_EQ(source_->AddRef(), 2u) << "let go after the drop";
  source_->Release();
}

TEST_F(DropTarget, ADragLeavingTheWindowLeavesItsViewAndADropOverNoViewIsRefused) {
  enter(10, 5);
  EXPECT_EQ(target_->DragLeave(), S_OK);
  // A drag that starts over no view still succeeds with S_OK, as the helper checks; the refusal
  // lies in the effect alone, and no view gets a line.
  EXPECT_EQ(enter(300, 5), kNone);
  EXPECT_EQ(drop(300, 5), kNone);
  EXPECT_EQ(views_->lines, (Lines{"1 enter 10 5 keys 1 data", "1 leave"}));
}

TEST_F(DropTarget, AViewThatFailsIsRefusedAndHearsNoLeave) {
  views_->refusing = {1};
  // The view's exception must not come out of the COM call: the helper expects S_OK, with the
  // effect set to none.
  EXPECT_EQ(enter(10, 5), kNone);
  EXPECT_EQ(over(150, 5), kCopy);
  EXPECT_EQ(views_->lines, (Lines{"1 enter 10 5 keys 1 data", "2 enter 50 5 keys 1 data"}))
      << "the failed view is out of the drag: no leave for it";
}

TEST_F(DropTarget, OnceTheViewsHaveGoneEveryDragIsRefused) {
  // The fixture gives up its own reference, so this passes only if the target does not keep the
  // views alive itself.
  views_.reset();
  EXPECT_EQ(enter(10, 5), kNone);
  EXPECT_EQ(drop(10, 5), kNone);
  EXPECT_EQ(target_->DragLeave(), S_OK);
  DWORD* noEffect = nullptr;
  // Called directly because the helpers pass a real effect pointer; a null one is an error even
  // with no views left.
  EXPECT_EQ(target_->DragOver(0, screen(1, 1), noEffect), E_INVALIDARG);
}

}  // namespace
}  // namespace qv::browser_plugin::webview2
