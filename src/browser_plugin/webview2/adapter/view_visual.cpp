/*
 * Places one DirectComposition visual in the host's view layer, moves it and takes it out again.
 * Changes to the tree only gather until Commit, so moveTo and show end with one.
 */
#include "browser_plugin/webview2/adapter/view_visual.h"

namespace qv::browser_plugin::webview2 {

ViewVisual::ViewVisual(std::shared_ptr<CompositionHost> host) : host_(std::move(host)) {
  check(host_->device().CreateVisual(visual_.put()), "CreateVisual");
}

ViewVisual::~ViewVisual() {
  // Nothing to report to on the way out: the tree goes with the window anyway.
  if (visibility_ == Visibility::shown) {
    host_->viewLayer().RemoveVisual(visual_.get());
    host_->device().Commit();
  }
}

void ViewVisual::moveTo(PixelPoint origin) {
  check(visual_->SetOffsetX(static_cast<float>(origin.x)), "SetOffsetX");
  check(visual_->SetOffsetY(static_cast<float>(origin.y)), "SetOffsetY");
  commit();
}

void ViewVisual::commit() {
  check(host_->device().Commit(), "Commit");
}

void ViewVisual::show(Visibility visibility) {
  if (visibility == visibility_) return;
  if (visibility == Visibility::shown) {
    check(host_->viewLayer().AddVisual(visual_.get(), TRUE, nullptr), "AddVisual");
  } else {
    check(host_->viewLayer().RemoveVisual(visual_.get()), "RemoveVisual");
  }
  // Set only after the tree call succeeded, so a throw above leaves it matching the tree, which
  // the destructor relies on.
  visibility_ = visibility;
  commit();
}

}  // namespace qv::browser_plugin::webview2
