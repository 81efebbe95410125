#pragma once

#include <memory>
#include <string>

#include "browser_plugin/webview2/adapter/com_ptr.h"
#include "browser_plugin/webview2/adapter/runtime_loader.h"
#include "toolkit/runtime/pending.h"

namespace qv::browser_plugin::webview2 {

// The runtime's environment, shared by the instances: created on first use, again after a
// failed attempt, and anew once its browser process has died.
class Environment {
 public:
  using Created = runtime::Pending<ComPtr<ICoreWebView2Environment>>;

  Environment(std::shared_ptr<const RuntimeLoader> loader, std::wstring userDataFolder);

  // Fails with HResultError when the runtime cannot be started.
  Created get();
  // Its browser process is gone: the next get() starts another.
  void discard();

 private:
  Created create() const;

  std::shared_ptr<const RuntimeLoader> loader_;
  std::wstring userDataFolder_;
  Created current_;
};

}  // namespace qv::browser_plugin::webview2
