#pragma once

#include "toolkit/runtime/pending.h"

namespace qv::shell {

// What the web app screen may ask of the browser host.
class AppWebViewController {
 public:
  virtual ~AppWebViewController() = default;
  // True when a step back in the page's history was commanded; false when none was
  // possible (no history, or the browser not ready yet).
  virtual runtime::Pending<bool> goBack() = 0;
  // Returns the browser to the home URL, or starts the browser again if it never became ready.
  virtual runtime::Pending<void> reloadHome() = 0;
};

}  // namespace qv::shell
