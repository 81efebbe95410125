#pragma once

#include <memory>
#include <string>

#include "browser_plugin/webview2/adapter/webview2_sdk.h"

namespace qv::standin {

// One browser process: what its environment and the browsers made on it share.
struct EnvironmentState {
  bool exited = false;
};

// One browser as the script's commands reach it.
class Browser {
 public:
  virtual ~Browser() = default;
  virtual bool live() const = 0;
  virtual const std::shared_ptr<EnvironmentState>& environment() const = 0;
  // Its browser process died: it moves to the closed state and reports the failure.
  virtual void processExited() = 0;
  // A command of the script for the newest browser; false when it does not know it.
  virtual bool command(const std::string& name, const std::string& argument) = 0;
  // Places its window anew (the composition tree may have committed since).
  virtual void refreshView() = 0;
};

// The environment that the loader's entry point hands out.
ICoreWebView2Environment* makeEnvironment(const std::wstring& userDataFolder);
// What GetAvailableCoreWebView2BrowserVersionString answers.
const wchar_t* version();

}  // namespace qv::standin
