/*
 * Hands out a single pending environment: the first get() starts the loader, and later calls
 * receive that same result, whether it is still under way or done. A failure to start, thrown here
 * or delivered to the completion handler, ends up in that result.
 */
#include "browser_plugin/webview2/adapter/environment.h"

#include "browser_plugin/webview2/adapter/environment_options.h"
#include "browser_plugin/webview2/adapter/event_handlers.h"
#include "platform/windows/com_apartment.h"

namespace qv::browser_plugin::webview2 {

Environment::Environment(std::shared_ptr<const RuntimeLoader> loader, std::wstring userDataFolder)
    : loader_(std::move(loader)), userDataFolder_(std::move(userDataFolder)) {}

Environment::Created Environment::get() {
  // An attempt still under way is not a failed one, so calls made meanwhile join it.
  if (!current_.valid() || current_.failed()) current_ = create();
  return current_;
}

void Environment::discard() {
  current_ = Created();
}

Environment::Created Environment::create() const {
  runtime::Completer<ComPtr<ICoreWebView2Environment>> done;
  try {
    // The runtime calls back on the thread that made the environment, through its loop: only
    // a single-threaded apartment has one.
    if (!platform::windows_platform::inSingleThreadedApartment()) {
      throw HResultError(static_cast<std::int32_t>(RPC_E_WRONG_THREAD), "Creating the environment");
    }
    loader_->createEnvironment(userDataFolder_, makeCom<EnvironmentOptions>().get(),
                               makeCom<EnvironmentCreated>(done, "Creating the environment").get());
  } catch (const HResultError&) {
    // The handler shares this completer and may already have delivered; then its outcome stands.
    if (!done.isCompleted()) done.completeError(std::current_exception());
  }
  return done.pending();
}

}  // namespace qv::browser_plugin::webview2
