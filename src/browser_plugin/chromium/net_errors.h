#pragma once

#include <string_view>

namespace qv::browser_plugin {

// The web error statuses the events channel carries, by number.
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

// The status for the engine's error text ("net::ERR_NAME_NOT_RESOLVED"); unknown for anything
// the table does not name.
WebErrorStatus webErrorStatusForNetError(std::string_view errorText);

}  // namespace qv::browser_plugin
