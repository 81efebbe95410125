#pragma once

// The enumerations that travel between the shell and a browser plugin, by their number on the
// wire. The text form of a value is the enumeration's name, a point and the value's name
// ("WebErrorStatus.timeout").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::protocol {

// The mouse buttons of "setPointerButton".
enum class PointerButton { none = 0, primary = 1, secondary = 2, tertiary = 3 };

enum class ButtonState { up, down };

// The phases of a touch contact in "setPointerUpdate"; 0, 2 and 3 are never sent.
enum class WebviewPointerEventKind { down = 1, up = 4, update = 5 };

enum class LoadingState { none = 0, loading = 1, navigationCompleted = 2 };

// The numbers are those of the WebView2 runtime's own enumeration.
enum class WebErrorStatus {
  unknown = 0,
  certificateCommonNameIsIncorrect = 1,
  certificateExpired = 2,
  clientCertificateContainsErrors = 3,
  certificateRevoked = 4,
  certificateIsInvalid = 5,
  serverUnreachable = 6,
  timeout = 7,
  errorHttpInvalidServerResponse = 8,
  connectionAborted = 9,
  connectionReset = 10,
  disconnected = 11,
  cannotConnect = 12,
  hostNameNotResolved = 13,
  operationCanceled = 14,
  redirectFailed = 15,
  unexpectedError = 16,
  validAuthenticationCredentialsRequired = 17,
  validProxyAuthenticationRequired = 18,
};

enum class WebviewDownloadEventKind {
  started = 0,
  inProgress = 1,
  completed = 2,  // also a canceled or failed one, with an empty result file path
};

// What an instance does when its page asks for a new window (the numbers of
// "setPopupWindowPolicy").
enum class PopupPolicy {
  allow = 0,     // the window opens; where it shows is the plugin's affair
  desktop = 1,   // what a desktop app does with it; each plugin's header says what that is
  sameView = 2,  // no window: its address loads in the asking instance instead
  deny = 3,      // the window never loads anything; any number outside 0 to 2 means this
};

inline constexpr PopupPolicy kDefaultPopupPolicy = PopupPolicy::deny;

enum class ContextMenus { hidden, shown };
enum class FullScreen { left, entered };
enum class Focus { lost, gained };

template <class Enum>
constexpr std::int64_t wireNumber(Enum value) {
  return static_cast<std::int64_t>(value);
}

// The value of that number, or nothing when no value has it.
std::optional<PointerButton> pointerButtonFromNumber(std::int64_t number);
std::optional<WebviewPointerEventKind> pointerEventKindFromNumber(std::int64_t number);
std::optional<LoadingState> loadingStateFromNumber(std::int64_t number);
std::optional<WebviewDownloadEventKind> downloadEventKindFromNumber(std::int64_t number);
// Unknown for a number outside the table: a newer runtime may report statuses we do not know.
WebErrorStatus webErrorStatusFromNumber(std::int64_t number);
// Deny for a number outside 0 to 2.
PopupPolicy popupPolicyFromNumber(std::int64_t number);

std::string toString(PointerButton value);
std::string toString(WebviewPointerEventKind value);
std::string toString(LoadingState value);
std::string toString(WebErrorStatus value);
std::string toString(WebviewDownloadEventKind value);

inline constexpr std::string_view kFallbackCursor = "basic";

// The cursor name itself when the cursor table has it (exactly, case included), else the
// fallback.
std::string_view knownCursorName(std::string_view name);

}  // namespace qv::protocol
