#pragma once

#include <memory>
#include <string>

#include "browser_plugin/webview2/adapter/com_ptr.h"
#include "browser_plugin/webview2/adapter/runtime_loader.h"
#include "toolkit/runtime/pending.h"

namespace qv::browser_plugin::webview2 {

// Where instances get the runtime's environment.
class EnvironmentSource {
 public:
  using Created = runtime::Pending<ComPtr<ICoreWebView2Environment>>;

  virtual ~EnvironmentSource() = default;
  // Fails with HResultError when the runtime cannot be started.
  virtual Created get() = 0;
  // Its browser process is gone: the next get() starts another.
  virtual void discard() = 0;
};

// The environment that the loader starts, shared by the instances: created on first use, again
// after a failed attempt, and anew once its browser process has died.
class Environment final : public EnvironmentSource {
 public:
  Environment(std::shared_ptr<const RuntimeLoader> loader, std::wstring userDataFolder);

  Created get() override;
  void discard() override;

 private:
  Created create() const;

  std::shared_ptr<const RuntimeLoader> loader_;
  std::wstring userDataFolder_;
  Created current_;
};

}  // namespace qv::browser_plugin::webview2
