#pragma once

// Enumerations of the browser protocol: the numbers that travel in the input commands and
// the values that browser events decode into. The text form of a value is the
// enumeration's name, a point and the value's name ("WebErrorStatus.timeout").

#include <cstdint>
#include <optional>
#include <string>

namespace qv::shell {

// The mouse button of a button command; its wire number is its position.
enum class PointerButton { none, primary, secondary, tertiary };

// The phase of a touch contact. The gaps are the plugin's numbering; 0, 2 and 3 are never sent.
enum class WebviewPointerEventKind { down = 1, up = 4, update = 5 };

enum class LoadingState { none, loading, navigationCompleted };

// Indices follow the web error status of the browser runtime.
enum class WebErrorStatus {
  unknown,
  certificateCommonNameIsIncorrect,
  certificateExpired,
  clientCertificateContainsErrors,
  certificateRevoked,
  certificateIsInvalid,
  serverUnreachable,
  timeout,
  errorHttpInvalidServerResponse,
  connectionAborted,
  connectionReset,
  disconnected,
  cannotConnect,
  hostNameNotResolved,
  operationCanceled,
  redirectFailed,
  unexpectedError,
  validAuthenticationCredentialsRequired,
  validProxyAuthenticationRequired,
};

// Names are ours; only the indices 0 to 2 travel.
enum class WebviewDownloadEventKind { started, inProgress, completed };

// Numbers on the wire.
std::int64_t wireNumber(PointerButton button);
std::int64_t wireNumber(WebviewPointerEventKind kind);

// The value with that index, or nothing when the index is outside the enumeration.
std::optional<LoadingState> loadingStateFromIndex(std::int64_t index);
std::optional<WebErrorStatus> webErrorStatusFromIndex(std::int64_t index);
std::optional<WebviewDownloadEventKind> downloadEventKindFromIndex(std::int64_t index);

// Text forms.
std::string toString(PointerButton value);
std::string toString(WebviewPointerEventKind value);
std::string toString(LoadingState value);
std::string toString(WebErrorStatus value);
std::string toString(WebviewDownloadEventKind value);

}  // namespace qv::shell
