/*
 * Passes messages through to the wrapped transport and writes a line to the log for those whose
 * method starts with "Input.".
 */
#include "hooks/linux/logged_transport.h"

#include <chrono>
#include <string_view>
#include <utility>

namespace qv::hooks {

LoggedTransport::LoggedTransport(std::unique_ptr<browser_plugin::DevToolsTransport> inner,
                                 const char* path)
    : inner_(std::move(inner)), log_(path, std::ios::app) {}

void LoggedTransport::start(Receiver receiver) {
  inner_->start(std::move(receiver));
}

void LoggedTransport::send(const std::string& message) {
  // Sent first, so the noted time is taken after the inner send returned and the logging adds no
  // delay before it.
  inner_->send(message);
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  constexpr std::string_view kMethod = "\"method\":\"";
  // A plain text search, not a JSON parse: the first match counts, and a space after the colon
  // would hide it.
  const auto method = message.find(kMethod);
  if (method == std::string::npos) return;
  const auto from = method + kMethod.size();
  const auto name = message.substr(from, message.find('"', from) - from);
  if (!name.starts_with("Input.")) return;
  constexpr std::string_view kType = "\"type\":\"";
  std::string type;
  if (const auto at = message.find(kType); at != std::string::npos) {
    const auto typeFrom = at + kType.size();
    type = message.substr(typeFrom, message.find('"', typeFrom) - typeFrom);
  }
  log_ << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() << ' ' << name << ' '
       << type << std::endl;
}

}  // namespace qv::hooks
