#include "standin_runtime.h"

#include <objbase.h>

#include <cstdio>
#include <cwchar>
#include <optional>
#include <thread>

#include "browser.h"

namespace qv::standin {
namespace {

// Messages private to the runtime's window: one runs the posted tasks, the other polls the script.
constexpr UINT kWake = WM_APP + 1;
constexpr UINT kPoll = WM_APP + 2;
// How often the script is read for lines appended to it.
constexpr UINT kPollMilliseconds = 20;
constexpr wchar_t kWindowClass[] = L"QvStandInRuntime";

std::wstring variable(const wchar_t* name) {
  wchar_t value[1024];
  DWORD n = GetEnvironmentVariableW(name, value, 1024);
  // For a value that does not fit, the API returns the size it needs, so 1024 or more means too
  // long. Such a value is treated like an unset one; 1023 characters is the longest accepted.
  if (n == 0 || n >= 1024) return {};
  return std::wstring(value, n);
}

// Takes exactly six hex digits, without a leading sign. Each digit shifts the value left by 4
// bits: "3a9f6e" grows from 0x3 to 0x3a and ends as 0x3a9f6e, with red in the highest of the three
// bytes.
std::optional<std::uint32_t> parseColour(const std::string& text) {
  if (text.size() != 6) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    value <<= 4;
    if (c >= '0' && c <= '9') {
      value |= static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value |= static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      value |= static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return value;
}

// The address of variable serves only to tell which module this code is in; any function here
// would do.
HMODULE thisModule() {
  HMODULE module = nullptr;
  // Pinned: its windows and the objects it handed out must outlive every FreeLibrary.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(&variable), &module);
  return module;
}

}  // namespace

std::string utf8(LPCWSTR text) {
  if (!text || !*text) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // A length of -1 makes n count the terminator too: "é" gives 3, so the string gets 2 bytes. The
  // second call's null lands on the string's own terminator.
  std::string out(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring wide(const std::string& text) {
  // The API fails for a length of 0, so empty text returns early. With an explicit length no
  // terminator is counted.
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// The caller owns the copy and frees it with CoTaskMemFree. The extra element is the terminator:
// "ab" takes 3 characters, 6 bytes. If allocation fails, *value is null.
HRESULT giveText(const std::wstring& text, LPWSTR* value) {
  if (!value) return E_POINTER;
  *value = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (!*value) return E_OUTOFMEMORY;
  std::wmemcpy(*value, text.c_str(), text.size() + 1);
  return S_OK;
}

// Only S_OK reads "ok"; another success code such as S_FALSE is written as 0x00000001.
std::string hresultText(HRESULT result) {
  if (result == S_OK) return "ok";
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

// Never deleted, so no destructor at exit can take it away from objects or messages still in use.
Runtime& Runtime::get() {
  static Runtime* runtime = new Runtime;
  return *runtime;
}

Runtime::Runtime() {
  WNDCLASSW type{};
  type.lpfnWndProc = windowProc;
  type.hInstance = thisModule();
  type.lpszClassName = kWindowClass;
  RegisterClassW(&type);
  window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            type.hInstance, nullptr);
  // A thread of its own asks for the polls: WM_TIMER comes only when the thread's queue has
  // nothing posted, and a busy program can keep something posted all the time.
  std::thread([window = window_, asked = pollAsked_] {
    for (;;) {
      Sleep(kPollMilliseconds);
      // The flag keeps at most one poll in the queue, however slow the loop is. A failed post
      // clears it again, or polling would stop for good.
      if (!asked->exchange(true) && !PostMessageW(window, kPoll, 0, 0)) asked->store(false);
    }
  }).detach();
}

void Runtime::configure() {
  const std::wstring logPath = variable(L"QV_STANDIN_LOG");
  const std::wstring scriptPath = variable(L"QV_STANDIN_SCRIPT");
  autocomplete_ = variable(L"QV_STANDIN_AUTOCOMPLETE") == L"1";
  // Creating another environment with the same paths continues the session, keeping its log,
  // script position and browsers. The autocomplete setting above is read anew even then.
  if (logPath == logPath_ && scriptPath == scriptPath_) return;
  // A new session: the earlier one's browsers no longer take commands.
  if (logFile_ != INVALID_HANDLE_VALUE) CloseHandle(logFile_);
  logFile_ = INVALID_HANDLE_VALUE;
  logPath_ = logPath;
  if (!logPath_.empty()) {
    // Append access puts each write at the end of the file, and OPEN_ALWAYS keeps what an existing
    // log already holds.
    logFile_ = CreateFileW(logPath_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  scriptPath_ = scriptPath;
  scriptRead_ = 0;
  partialLine_.clear();
  // Forgets the browsers without closing them; the list holds weak references.
  browsers_.clear();
  colour_ = parseColour(utf8(variable(L"QV_STANDIN_COLOUR").c_str())).value_or(0x3a9f6e);
  log("session script=" + utf8(scriptPath_.c_str()));
}

void Runtime::log(const std::string& line) {
  if (logFile_ == INVALID_HANDLE_VALUE) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  // Unbuffered: a test reads each line as soon as it is written.
  WriteFile(logFile_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void Runtime::post(std::function<void()> task) {
  posted_.push_back(std::move(task));
  // One wake serves all tasks queued before it is handled. If posting fails the flag stays false,
  // so the next post tries again.
  if (!wakePosted_) wakePosted_ = PostMessageW(window_, kWake, 0, 0) != FALSE;
}

void Runtime::addBrowser(const std::shared_ptr<Browser>& browser) {
  // The order of adding decides which browser newestLive finds first.
  browsers_.push_back(browser);
}

LRESULT CALLBACK Runtime::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWake) {
    get().runPosted();
    return 0;
  }
  // The flag is cleared before the work, so a poll asked for meanwhile is queued and not lost.
  // Views are refreshed last, so they show what the commands just changed.
  if (message == kPoll) {
    get().pollAsked_->store(false);
    get().pollScript();
    get().refreshViews();
    return 0;
  }
  // Also takes the messages sent while the constructor is still creating the window. Calling get()
  // for those would re-enter the static's initialisation.
  return DefWindowProcW(window, message, wParam, lParam);
}

void Runtime::runPosted() {
  // Cleared before the tasks run, so that a task which posts another one triggers a new wake.
  wakePosted_ = false;
  // One turn runs what was posted before it; what those post runs in the next.
  auto tasks = std::move(posted_);
  posted_.clear();
  for (auto& task : tasks) task();
}

void Runtime::pollScript() {
  if (scriptPath_.empty()) return;
  HANDLE file = CreateFileW(scriptPath_.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A script that does not exist yet is no error; the next poll tries again.
  if (file == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(scriptRead_);
  std::string appended;
  if (SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      appended.append(buffer, got);
    }
  }
  CloseHandle(file);
  // Advances by the bytes actually read, so the next poll starts just after them.
  scriptRead_ += appended.size();
  partialLine_ += appended;
  // Only whole lines: the test may be half-way through writing the last one.
  std::size_t end;
  // From "colour 00ff00" with its line end followed by "bro", the first part runs now and "bro"
  // waits for the rest of its line.
  while ((end = partialLine_.find('\n')) != std::string::npos) {
    std::string command = partialLine_.substr(0, end);
    // Removed before it runs, so a poll handled during the command would not find the same line
    // again.
    partialLine_.erase(0, end + 1);
    if (!command.empty() && command.back() == '\r') command.pop_back();
    if (!command.empty()) run(command);
  }
}

// Searches from the last browser added, skipping destroyed and closed ones. When the newest
// closes, commands go to the one before it; null means none is live.
std::shared_ptr<Browser> Runtime::newestLive() {
  for (auto at = browsers_.rbegin(); at != browsers_.rend(); ++at) {
    if (auto browser = at->lock(); browser && browser->live()) return browser;
  }
  return nullptr;
}

void Runtime::refreshViews() {
  for (auto& weak : browsers_) {
    if (auto browser = weak.lock(); browser && browser->live()) browser->refreshView();
  }
}

void Runtime::run(const std::string& command) {
  log("command " + command);
  const auto space = command.find(' ');
  const std::string name = command.substr(0, space);
  // Splits at the first space only, so an argument may contain spaces. Without a space the whole
  // line is the name and the argument is empty.
  const std::string argument = space == std::string::npos ? "" : command.substr(space + 1);
  // Handled before a browser is looked for, so the colour can be set while none is live.
  if (name == "colour") {
    auto colour = parseColour(argument);
    if (!colour) {
      log("error colour needs RRGGBB");
      return;
    }
    colour_ = *colour;
    refreshViews();
    return;
  }
  auto browser = newestLive();
  if (!browser) {
    log("error no live browser for " + name);
    return;
  }
  // The browser process goes, and every browser on it; process-failed-kind 0 is the same.
  if (name == "browser-exit" || (name == "process-failed-kind" && argument == "0")) {
    auto environment = browser->environment();
    // Set before any browser is told, so that each one already finds the shared state marked while
    // it reports the failure. Browsers belong together when they hold the same state object.
    environment->exited = true;
    for (auto& weak : browsers_) {
      auto other = weak.lock();
      if (other && other->environment() == environment) other->processExited();
    }
    return;
  }
  if (!browser->command(name, argument)) log("error unknown command " + name);
}

}  // namespace qv::standin
