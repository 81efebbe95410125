#pragma once

// The process-wide side of the stand-in runtime: its log, the script it follows, and the
// hidden window through whose messages everything it reports arrives later on the UI thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser_plugin/webview2/adapter/webview2_sdk.h"

namespace qv::standin {

std::string utf8(LPCWSTR text);
std::wstring wide(const std::string& text);
// Hands text out in the task allocator, as the SDK's getters do.
HRESULT giveText(const std::wstring& text, LPWSTR* value);
std::string hresultText(HRESULT result);

constexpr HRESULT kInvalidState = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

class Browser;
struct EnvironmentState;

class Runtime {
 public:
  // Made on first use, on the thread that uses the runtime.
  static Runtime& get();

  // Reads the environment variables again; a new script or log starts a new session.
  void configure();
  void log(const std::string& line);
  // Runs the task in a later turn of the thread's message loop.
  void post(std::function<void()> task);

  bool autocomplete() const { return autocomplete_; }
  std::uint32_t colour() const { return colour_; }

  void addBrowser(const std::shared_ptr<Browser>& browser);

 private:
  Runtime();
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void runPosted();
  void pollScript();
  void run(const std::string& command);
  std::shared_ptr<Browser> newestLive();
  void refreshViews();

  HWND window_ = nullptr;
  std::vector<std::function<void()>> posted_;
  bool wakePosted_ = false;

  std::wstring logPath_;
  HANDLE logFile_ = INVALID_HANDLE_VALUE;
  std::wstring scriptPath_;
  std::uint64_t scriptRead_ = 0;
  std::string partialLine_;
  bool autocomplete_ = false;
  std::uint32_t colour_ = 0x3a9f6e;
  std::vector<std::weak_ptr<Browser>> browsers_;
  // Whether a poll is asked for and not yet done; shared with the thread that asks.
  std::shared_ptr<std::atomic<bool>> pollAsked_ = std::make_shared<std::atomic<bool>>(false);
};

// Keeps the handlers of one event by their tokens.
template <class Handler>
class EventList {
 public:
  HRESULT add(Handler* handler, EventRegistrationToken* token) {
    if (!handler || !token) return E_POINTER;
    token->value = ++nextToken();
    handler->AddRef();
    entries_.push_back({token->value, handler});
    return S_OK;
  }
  // A token it does not know (removed twice) is no error.
  HRESULT remove(EventRegistrationToken token) {
    for (auto at = entries_.begin(); at != entries_.end(); ++at) {
      if (at->token == token.value) {
        at->handler->Release();
        entries_.erase(at);
        break;
      }
    }
    return S_OK;
  }
  // The handlers as they are now, each held for the call.
  std::vector<Handler*> take() const {
    std::vector<Handler*> handlers;
    for (const auto& entry : entries_) {
      entry.handler->AddRef();
      handlers.push_back(entry.handler);
    }
    return handlers;
  }
  void clear() {
    for (auto& entry : entries_) entry.handler->Release();
    entries_.clear();
  }
  ~EventList() { clear(); }

 private:
  struct Entry {
    INT64 token;
    Handler* handler;
  };
  static INT64& nextToken() {
    static INT64 next = 0;
    return next;
  }
  std::vector<Entry> entries_;
};

// Calls every handler with the sender and the arguments; answers how many there were.
template <class Handler, class Sender, class Args>
std::size_t raise(const EventList<Handler>& list, Sender* sender, Args* args) {
  auto handlers = list.take();
  for (Handler* handler : handlers) {
    handler->Invoke(sender, args);
    handler->Release();
  }
  return handlers.size();
}

}  // namespace qv::standin
