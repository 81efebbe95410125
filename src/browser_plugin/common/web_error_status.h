#pragma once

#include <cstdint>

namespace qv::browser_plugin {

// The web error statuses the events channel carries, by number; the numbers are those of
// the WebView2 runtime's own enumeration.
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

// The status of that number; unknown for a number outside the table (a newer runtime may
// report statuses the shell does not know).
WebErrorStatus webErrorStatusFromNumber(std::int64_t number);

}  // namespace qv::browser_plugin
