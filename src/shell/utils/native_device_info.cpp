/*
 * Finds a name for the device by querying the platform and trimming what it returns. The pending
 * result is cached together with the services' generation number, so later callers share it until
 * other services are installed.
 */
#include "shell/utils/native_device_info.h"

#include <cstdint>

#include "shell/utils/shell_services.h"
#include "shell/utils/utf8.h"

namespace qv::shell {
namespace {

// _displayName, with the installation of services it was resolved from.
std::optional<runtime::Pending<std::string>> _displayName;
std::uint64_t resolvedFor = 0;

}  // namespace

runtime::Pending<std::string> NativeDeviceInfo::getDisplayName() {
  if (resolvedFor != ShellServices::generation()) _displayName.reset();
  if (!_displayName) {
    // Recorded before the resolution starts, so a call arriving while it runs finds a matching
    // generation and takes the same pending result.
    resolvedFor = ShellServices::generation();
    _displayName = _resolveDisplayName();
  }
  return *_displayName;
}

runtime::Pending<std::string> NativeDeviceInfo::_resolveDisplayName() {
  // The try also covers missing services and a failed query, which both end in the fallback name.
  try {
    auto record = co_await ShellServices::get().deviceInfoSource().query();
    co_return _windowsName(record);
  } catch (...) {
  }
  co_return std::string(kFallbackName);
}

std::optional<std::string> NativeDeviceInfo::_clean(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto d = utf8::decodeAt(text, begin);
    // An ill-formed byte counts as content, so trimming stops there and leaves it in the result.
    if (!d.valid || !utf8::isWhiteSpace(d.codePoint)) break;
    begin += d.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const auto start = utf8::lastSequenceStart(text.substr(0, end));
    const auto d = utf8::decodeAt(text, start);
    // Decoding sees the whole text, so the length check makes sure the sequence ends exactly at
    // end.
    if (!d.valid || start + d.length != end || !utf8::isWhiteSpace(d.codePoint)) break;
    end = start;
  }
  if (begin == end) return std::nullopt;
  return std::string(text.substr(begin, end - begin));
}

std::string NativeDeviceInfo::_windowsName(const platform::DeviceInfo& record) {
  if (auto name = _clean(record.computerName)) return *name;
  if (auto name = _clean(record.productName)) return *name;
  return std::string(kFallbackName);
}

}  // namespace qv::shell
