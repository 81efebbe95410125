#pragma once

#include <memory>

#include "browser_plugin/webview2/adapter/composition_host.h"

namespace qv::hooks {

class StandInDevice;
class StandInVisual;

// A composition tree made of plain objects, for the test flavour under a system whose
// DirectComposition does nothing (Wine's). Its visuals keep their offsets and children, take
// them over on each commit, and tell the stand-in runtime where they are (standin_visual.h).
class StandInComposition final : public browser_plugin::webview2::CompositionHost {
 public:
  explicit StandInComposition(HWND window);
  ~StandInComposition() override;
  StandInComposition(const StandInComposition&) = delete;
  StandInComposition& operator=(const StandInComposition&) = delete;

  HWND window() const override { return window_; }
  IDCompositionDevice& device() override;
  IDCompositionVisual& viewLayer() override;

  int commits() const;
  // Every commit from now on answers the failure and changes nothing; S_OK heals it.
  void failCommits(HRESULT failure);

 private:
  HWND window_;
  StandInDevice* device_;
  StandInVisual* layer_;
};

}  // namespace qv::hooks
