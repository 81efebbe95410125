#pragma once

#include <cstdint>
#include <string>

#include "toolkit/channels/errors.h"
#include "toolkit/runtime/errors.h"

namespace qv::browser_plugin::webview2 {

// A runtime call that failed with this HRESULT.
class HResultError : public Error {
 public:
  HResultError(std::int32_t code, const std::string& operation);
  std::int32_t code() const { return code_; }

 private:
  std::int32_t code_;
};

// "0x80070005"
std::string hresultText(std::int32_t code);

// The error reply for the failure: its code as the error code, its text as the message and
// the number as the details.
channels::PlatformError errorReplyFor(const HResultError& error);

}  // namespace qv::browser_plugin::webview2
