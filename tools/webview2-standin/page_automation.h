#pragma once

// The stand-in page's UI Automation provider, which the composition controller hands out
// (AutomationProvider): one document, named for its browser, the root of a tree of its own.
// Every call fails with UIA_E_ELEMENTNOTAVAILABLE once its browser is closed or its process
// exited, and writes itself down in the log as "call Automation.<method> => <result>".

#include <windows.h>
// After windows.h.
#include <ole2.h>
#include <uiautomationclient.h>
#include <uiautomationcore.h>

#include <functional>
#include <optional>

#include "platform/windows/com_ptr.h"

namespace qv::standin {

// What the provider reads of its browser.
struct PageFacts {
  int browserId = 0;
  RECT screenBounds{};
};

// None once the browser is gone.
using PageFactsSource = std::function<std::optional<PageFacts>()>;

com::ComPtr<IRawElementProviderSimple> makePageAutomation(PageFactsSource facts);

}  // namespace qv::standin
