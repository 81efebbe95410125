/*
 * Builds the device information from the os-release file and the host's canonical name. query()
 * hands the work to work_, and readDeviceInfo() does it in order, through the functions and file
 * list in the access object. An unreadable release file throws, while a host name that cannot be
 * had leaves computerName empty.
 */
#include "platform/linux/device_info_source.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/linux/read_file.h"
#include "toolkit/runtime/errors.h"

namespace qv::platform::linux_platform {
namespace {

// Unquotes one os-release value: double quotes with backslash escapes, single quotes
// taken literally, or a bare word.
std::string unquote(std::string_view raw) {
  std::string out;
  if (raw.empty()) return out;
  // The text starts at index 1, so its length is end - 1: for 'ab' the closing quote is at 3 and 2
  // characters are taken. Without a closing quote the rest of the line is taken.
  if (raw.front() == '\'') {
    const auto end = raw.find('\'', 1);
    return std::string(raw.substr(1, end == std::string_view::npos ? raw.npos : end - 1));
  }
  if (raw.front() != '"') {
    // Trailing blanks and a carriage return are cut; a value of blanks alone gives an empty
    // string.
    const auto end = raw.find_last_not_of(" \t\r");
    return std::string(raw.substr(0, end == std::string_view::npos ? 0 : end + 1));
  }
  for (std::size_t i = 1; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '"') break;
    // A backslash is dropped only before these four characters: \$ gives $, while \n keeps both of
    // its characters.
    if (c == '\\' && i + 1 < raw.size()) {
      const char next = raw[i + 1];
      if (next == '"' || next == '\\' || next == '$' || next == '`') {
        out += next;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// Generous: real release files are a few hundred bytes.
constexpr std::size_t kMaxReleaseFileSize = 64 * 1024;

// Tries the files in order and moves on only when one is missing. Any other error throws, so a
// file that exists but cannot be read is not hidden by the next one; a missing last file throws
// too.
std::string readOsRelease(const std::vector<std::filesystem::path>& files) {
  std::string text;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const int error = readWholeFile(files[i], kMaxReleaseFileSize, text);
    if (error == 0) return text;
    if (error == ENOENT && i + 1 < files.size()) continue;
    throw Error("Cannot read the operating system release file \"" + files[i].string() +
                "\": " + std::strerror(error));
  }
  throw Error("No operating system release file to read");
}

}  // namespace

SystemInfoAccess SystemInfoAccess::system() {
  return SystemInfoAccess{
      kernelHostName, canonicalHostName, {"/etc/os-release", "/usr/lib/os-release"}};
}

std::string kernelHostName() {
  // The array is zeroed and its last byte is withheld from gethostname(), so the name ends in a
  // null even when it was cut short.
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

// Asks the resolver, so it may wait on the network; a failed lookup gives an empty string.
std::string canonicalHostName(const std::string& hostName) {
  if (hostName.empty()) return {};
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* result = nullptr;
  if (::getaddrinfo(hostName.c_str(), nullptr, &hints, &result) != 0 || !result) return {};
  // AI_CANONNAME fills in the name on the first result only, so the rest of the list is not
  // searched.
  std::string canonical = result->ai_canonname ? result->ai_canonname : "";
  ::freeaddrinfo(result);
  return canonical;
}

// Gives nullopt when the key is not assigned, and an empty string when it is assigned nothing.
std::optional<std::string> osReleaseValue(std::string_view text, std::string_view key) {
  std::optional<std::string> value;
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line[start] == '#') continue;
    line.remove_prefix(start);
    // The size test keeps line[key.size()] in range, and the test for '=' keeps the key VERSION
    // from matching a VERSION_ID line.
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=') {
      value = unquote(line.substr(key.size() + 1));  // the last assignment wins
    }
  }
  return value;
}

DeviceInfo readDeviceInfo(const SystemInfoAccess& access) {
  // Read first, so that a failure here throws before any time is spent on the host lookup.
  const auto release = readOsRelease(access.osReleaseFiles);
  DeviceInfo info;
  info.productName = osReleaseValue(release, "PRETTY_NAME").value_or("");
  const auto host = access.hostName ? access.hostName() : std::string();
  if (access.canonicalName) info.computerName = access.canonicalName(host);
  return info;
}

LinuxDeviceInfoSource::LinuxDeviceInfoSource(SystemInfoAccess access)
    : access_(std::move(access)) {}

runtime::Pending<DeviceInfo> LinuxDeviceInfoSource::query() {
  // The task holds its own copy of the access object, so it does not reach back into this source.
  return work_.run<DeviceInfo>([access = access_] { return readDeviceInfo(access); });
}

}  // namespace qv::platform::linux_platform
