/*
 * Gives a failed HRESULT one textual form, shared by the exception's message and the code of the
 * error reply.
 */
#include "browser_plugin/webview2/channels/hresult_error.h"

#include <cstdio>

namespace qv::browser_plugin::webview2 {

std::string hresultText(std::int32_t code) {
  // Room for "0x", eight digits and the terminator.
  char text[11];
  // Unsigned, so that a negative code shows its bit pattern: -2147024891 prints as 0x80070005.
  std::snprintf(text, sizeof text, "0x%08X",
                static_cast<unsigned>(static_cast<std::uint32_t>(code)));
  return text;
}

HResultError::HResultError(std::int32_t code, const std::string& operation)
    : Error(operation + " failed (" + hresultText(code) + ")"), code_(code) {}

channels::PlatformError errorReplyFor(const HResultError& error) {
  // The details keep the sign of the code.
  return channels::PlatformError(hresultText(error.code()), std::string(error.what()),
                                 channels::Value(static_cast<std::int64_t>(error.code())));
}

}  // namespace qv::browser_plugin::webview2
