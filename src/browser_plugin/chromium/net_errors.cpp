/*
 * Sorts the engine's network error texts into the smaller set of statuses the protocol reports. A
 * text loses its "net::ERR_" start, is compared with a table of whole names, then with a table of
 * name families, and ends as unknown if neither has it. Many errors share one status, so the way
 * back from a status to the error does not exist. The tables are constants and the lookup keeps no
 * state, so it can be called from any thread.
 */
#include "browser_plugin/chromium/net_errors.h"

#include <array>
#include <utility>

namespace qv::browser_plugin {
namespace {

using S = protocol::WebErrorStatus;

// Names stand here without "net::ERR_", since the lookup strips it first; an entry written with it
// would not match an engine text. An entry is needed where a name belongs to no family below, or
// where its status differs from its family's: HTTP2_PING_FAILED is a timeout, though other HTTP2_
// names count as an invalid server response. A name that would get the right status from its
// family can be left out, as CERT_AUTHORITY_INVALID is, which ends as certificateIsInvalid.
constexpr std::pair<std::string_view, S> kExact[] = {
    {"CERT_COMMON_NAME_INVALID", S::certificateCommonNameIsIncorrect},
    {"CERT_DATE_INVALID", S::certificateExpired},
    {"CERT_REVOKED", S::certificateRevoked},
    {"SSL_CLIENT_AUTH_CERT_NEEDED", S::clientCertificateContainsErrors},
    {"BAD_SSL_CLIENT_AUTH_CERT", S::clientCertificateContainsErrors},
    {"CLIENT_AUTH_CERT_TYPE_UNSUPPORTED", S::clientCertificateContainsErrors},
    {"SSL_PINNED_KEY_NOT_IN_CERT_CHAIN", S::certificateIsInvalid},
    {"SSL_SERVER_CERT_BAD_FORMAT", S::certificateIsInvalid},
    {"SSL_KEY_USAGE_INCOMPATIBLE", S::certificateIsInvalid},
    {"ECH_FALLBACK_CERTIFICATE_INVALID", S::certificateIsInvalid},
    {"PROXY_CERTIFICATE_INVALID", S::certificateIsInvalid},
    {"QUIC_CERT_ROOT_NOT_KNOWN", S::certificateIsInvalid},
    {"INSECURE_RESPONSE", S::certificateIsInvalid},
    {"ADDRESS_UNREACHABLE", S::serverUnreachable},
    {"SOCKS_CONNECTION_HOST_UNREACHABLE", S::serverUnreachable},
    {"ADDRESS_INVALID", S::serverUnreachable},
    {"TIMED_OUT", S::timeout},
    {"CONNECTION_TIMED_OUT", S::timeout},
    {"HTTP2_PING_FAILED", S::timeout},
    {"INVALID_RESPONSE", S::errorHttpInvalidServerResponse},
    {"INVALID_CHUNKED_ENCODING", S::errorHttpInvalidServerResponse},
    {"METHOD_NOT_SUPPORTED", S::errorHttpInvalidServerResponse},
    {"EMPTY_RESPONSE", S::errorHttpInvalidServerResponse},
    {"RESPONSE_HEADERS_TOO_BIG", S::errorHttpInvalidServerResponse},
    {"CONTENT_DECODING_FAILED", S::errorHttpInvalidServerResponse},
    {"ENCODING_CONVERSION_FAILED", S::errorHttpInvalidServerResponse},
    {"RESPONSE_HEADERS_MULTIPLE_CONTENT_LENGTH", S::errorHttpInvalidServerResponse},
    {"RESPONSE_HEADERS_MULTIPLE_CONTENT_DISPOSITION", S::errorHttpInvalidServerResponse},
    {"RESPONSE_HEADERS_MULTIPLE_LOCATION", S::errorHttpInvalidServerResponse},
    {"CONTENT_LENGTH_MISMATCH", S::errorHttpInvalidServerResponse},
    {"INCOMPLETE_CHUNKED_ENCODING", S::errorHttpInvalidServerResponse},
    {"QUIC_PROTOCOL_ERROR", S::errorHttpInvalidServerResponse},
    {"RESPONSE_HEADERS_TRUNCATED", S::errorHttpInvalidServerResponse},
    {"INVALID_HTTP_RESPONSE", S::errorHttpInvalidServerResponse},
    {"CONTENT_DECODING_INIT_FAILED", S::errorHttpInvalidServerResponse},
    {"HTTP_RESPONSE_CODE_FAILURE", S::errorHttpInvalidServerResponse},
    {"ZSTD_WINDOW_SIZE_TOO_BIG", S::errorHttpInvalidServerResponse},
    {"INVALID_SIGNED_EXCHANGE", S::errorHttpInvalidServerResponse},
    {"INVALID_WEB_BUNDLE", S::errorHttpInvalidServerResponse},
    {"CONNECTION_ABORTED", S::connectionAborted},
    {"CONNECTION_CLOSED", S::connectionAborted},
    {"CONNECTION_RESET", S::connectionReset},
    {"HTTP2_SERVER_REFUSED_STREAM", S::connectionReset},
    {"INTERNET_DISCONNECTED", S::disconnected},
    {"NETWORK_CHANGED", S::disconnected},
    {"NETWORK_IO_SUSPENDED", S::disconnected},
    {"CONNECTION_REFUSED", S::cannotConnect},
    {"CONNECTION_FAILED", S::cannotConnect},
    {"SSL_PROTOCOL_ERROR", S::cannotConnect},
    {"TUNNEL_CONNECTION_FAILED", S::cannotConnect},
    {"SSL_VERSION_OR_CIPHER_MISMATCH", S::cannotConnect},
    {"SOCKS_CONNECTION_FAILED", S::cannotConnect},
    {"ALPN_NEGOTIATION_FAILED", S::cannotConnect},
    {"PROXY_CONNECTION_FAILED", S::cannotConnect},
    {"MANDATORY_PROXY_CONFIGURATION_FAILED", S::cannotConnect},
    {"NETWORK_ACCESS_DENIED", S::cannotConnect},
    {"SSL_RENEGOTIATION_REQUESTED", S::cannotConnect},
    {"SSL_BAD_RECORD_MAC_ALERT", S::cannotConnect},
    {"SSL_DECOMPRESSION_FAILURE_ALERT", S::cannotConnect},
    {"SSL_NO_RENEGOTIATION", S::cannotConnect},
    {"SSL_DECRYPT_ERROR_ALERT", S::cannotConnect},
    {"SSL_UNRECOGNIZED_NAME_ALERT", S::cannotConnect},
    {"SSL_SERVER_CERT_CHANGED", S::cannotConnect},
    {"SSL_UNSAFE_NEGOTIATION", S::cannotConnect},
    {"SSL_OBSOLETE_CIPHER", S::cannotConnect},
    {"UNSAFE_PORT", S::cannotConnect},
    {"NO_SUPPORTED_PROXIES", S::cannotConnect},
    {"NAME_NOT_RESOLVED", S::hostNameNotResolved},
    {"NAME_RESOLUTION_FAILED", S::hostNameNotResolved},
    {"ICANN_NAME_COLLISION", S::hostNameNotResolved},
    {"ABORTED", S::operationCanceled},
    {"BLOCKED_BY_CLIENT", S::operationCanceled},
    {"BLOCKED_BY_ADMINISTRATOR", S::operationCanceled},
    {"INVALID_REDIRECT", S::redirectFailed},
    {"TOO_MANY_REDIRECTS", S::redirectFailed},
    {"UNSAFE_REDIRECT", S::redirectFailed},
    {"HTTPS_PROXY_TUNNEL_RESPONSE_REDIRECT", S::redirectFailed},
    {"FAILED", S::unexpectedError},
    {"INVALID_ARGUMENT", S::unexpectedError},
    {"INVALID_HANDLE", S::unexpectedError},
    {"FILE_NOT_FOUND", S::unexpectedError},
    {"UNEXPECTED", S::unexpectedError},
    {"ACCESS_DENIED", S::unexpectedError},
    {"NOT_IMPLEMENTED", S::unexpectedError},
    {"INSUFFICIENT_RESOURCES", S::unexpectedError},
    {"OUT_OF_MEMORY", S::unexpectedError},
    {"INVALID_URL", S::unexpectedError},
    {"DISALLOWED_URL_SCHEME", S::unexpectedError},
    {"UNKNOWN_URL_SCHEME", S::unexpectedError},
    {"BLOCKED_BY_RESPONSE", S::unexpectedError},
    {"BLOCKED_BY_CSP", S::unexpectedError},
    {"BLOCKED_BY_ORB", S::unexpectedError},
    {"INVALID_AUTH_CREDENTIALS", S::validAuthenticationCredentialsRequired},
    {"MISSING_AUTH_CREDENTIALS", S::validAuthenticationCredentialsRequired},
    {"UNSUPPORTED_AUTH_SCHEME", S::validAuthenticationCredentialsRequired},
    {"MALFORMED_IDENTITY", S::validAuthenticationCredentialsRequired},
    {"MISCONFIGURED_AUTH_ENVIRONMENT", S::validAuthenticationCredentialsRequired},
    {"UNEXPECTED_SECURITY_LIBRARY_STATUS", S::validAuthenticationCredentialsRequired},
    {"UNDOCUMENTED_SECURITY_LIBRARY_STATUS", S::validAuthenticationCredentialsRequired},
    {"PROXY_AUTH_UNSUPPORTED", S::validProxyAuthenticationRequired},
    {"PROXY_AUTH_REQUESTED", S::validProxyAuthenticationRequired},
    {"UNEXPECTED_PROXY_AUTH", S::validProxyAuthenticationRequired},
    {"PROXY_AUTH_REQUESTED_WITH_NO_CONNECTION", S::validProxyAuthenticationRequired},
};

// Families named by their prefix, for the members the table above does not list.
constexpr std::pair<std::string_view, S> kPrefixes[] = {
    {"SSL_CLIENT_AUTH_", S::clientCertificateContainsErrors},
    {"CERT_", S::certificateIsInvalid},
    {"CERTIFICATE_", S::certificateIsInvalid},
    {"DNS_", S::hostNameNotResolved},
    {"HTTP2_", S::errorHttpInvalidServerResponse},
    {"CACHE_", S::unexpectedError},
};

}  // namespace

// Expects the bare error text, with nothing before or after the name: a trailing space or other
// letter case defeats the whole-name comparison. The view is only read during the call, and the
// result does not refer to it.
protocol::WebErrorStatus webErrorStatusForNetError(std::string_view errorText) {
  constexpr std::string_view kPrefix = "net::ERR_";
  // The start is optional, so "net::ERR_TIMED_OUT" and "TIMED_OUT" both give timeout. substr
  // shortens its count to what is there, so a text shorter than the prefix, even an empty one, is
  // compared without reading past its end.
  if (errorText.substr(0, kPrefix.size()) == kPrefix) errorText.remove_prefix(kPrefix.size());
  // Whole names must come before families. CERT_DATE_INVALID gives certificateExpired here; if the
  // prefixes went first, "CERT_" would take it and give certificateIsInvalid. Equality also keeps
  // short names apart from longer ones, so "FAILED" does not catch CONNECTION_FAILED.
  for (const auto& [name, status] : kExact) {
    if (name == errorText) return status;
  }
  // The first prefix that fits decides. No entry is the start of another at present, "CERT_" and
  // "CERTIFICATE_" parting at the fifth character, so their order is free; a narrower prefix added
  // later must stand before the wider one. DNS_TIMED_OUT shows the effect of a family: it gives
  // hostNameNotResolved, not timeout.
  for (const auto& [prefix, status] : kPrefixes) {
    if (errorText.substr(0, prefix.size()) == prefix) return status;
  }
  // Reached by an empty text and by names in neither table, for example an SSL_ name that is not
  // listed and does not begin with SSL_CLIENT_AUTH_. This differs from unexpectedError, which is
  // given to names the tables do know.
  return S::unknown;
}

}  // namespace qv::browser_plugin
