/*
 * Collects the computer name and the Windows product name into a DeviceInfo. query() hands
 * readDeviceInfo to the off-loop worker, with access functions that by default are the three
 * system readers here. The readers fail differently: an unreadable computer name is empty and a
 * missing product name is absent, while other registry errors or an unavailable build number throw
 * and fail the whole read.
 */
#include "platform/windows/device_info_source.h"

#include <windows.h>

#include <vector>

#include "platform/windows/wide_text.h"
#include "platform/windows/win32_error.h"

namespace qv::platform::windows_platform {
namespace {

constexpr const wchar_t* kCurrentVersionKey = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);

}  // namespace

SystemInfoAccess SystemInfoAccess::system() {
  return SystemInfoAccess{dnsFullyQualifiedComputerName, readRegistryProductName, rtlBuildNumber};
}

std::wstring dnsFullyQualifiedComputerName() {
  DWORD size = 0;
  // Without a buffer this call only stores the needed length, terminator included: 7 for "pc.lan".
  // The second call changes it to 6, the length without the terminator.
  GetComputerNameExW(ComputerNameDnsFullyQualified, nullptr, &size);
  if (size == 0) return {};
  std::vector<wchar_t> buffer(size);
  if (!GetComputerNameExW(ComputerNameDnsFullyQualified, buffer.data(), &size)) return {};
  return std::wstring(buffer.data(), size);
}

std::optional<std::wstring> readRegistryProductName() {
  DWORD bytes = 0;
  LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, kCurrentVersionKey, L"ProductName",
                                RRF_RT_REG_SZ, nullptr, nullptr, &bytes);
  // The value may change between the two calls; a few tries settle it.
  for (int attempt = 0; attempt < 4 && status == ERROR_SUCCESS; ++attempt) {
    // One element more than the bytes need: 22 bytes give 12 elements, or 24 bytes.
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1);
    DWORD size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    status = RegGetValueW(HKEY_LOCAL_MACHINE, kCurrentVersionKey, L"ProductName", RRF_RT_REG_SZ,
                          nullptr, buffer.data(), &size);
    if (status == ERROR_SUCCESS) {
      std::wstring text(buffer.data(), size / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      return text;
    }
    if (status == ERROR_MORE_DATA) {
      // The value grew, and the call stored the size it now needs; resetting the status lets the
      // loop try again with that size.
      bytes = size;
      status = ERROR_SUCCESS;
    }
  }
  if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
  throw win32Error("Cannot read the product name from the registry", static_cast<DWORD>(status));
}

std::uint32_t rtlBuildNumber() {
  // GetModuleHandleW adds no reference to the module, so there is nothing to free.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const FARPROC found = ntdll ? GetProcAddress(ntdll, "RtlGetVersion") : nullptr;
  if (!found) throw Error("The system has no RtlGetVersion");
  // Through void(*)(), the one function type that converts to every other without warning.
  const auto rtlGetVersion =
      reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void (*)()>(found));
  OSVERSIONINFOW version{};
  // RtlGetVersion requires the structure's size to be set before the call.
  version.dwOSVersionInfoSize = sizeof version;
  if (rtlGetVersion(&version) != 0) throw Error("RtlGetVersion failed");
  return version.dwBuildNumber;
}

DeviceInfo readDeviceInfo(const SystemInfoAccess& access) {
  DeviceInfo info;
  const auto product = access.registryProductName();
  info.productName = windowsProductName(utf8FromWide(product.value_or(L"")), access.buildNumber());
  info.computerName = utf8FromWide(access.computerName());
  return info;
}

WindowsDeviceInfoSource::WindowsDeviceInfoSource(SystemInfoAccess access)
    : access_(std::move(access)) {}

runtime::Pending<DeviceInfo> WindowsDeviceInfoSource::query() {
  // The task holds its own copy of the access functions, so it reads no member of this object from
  // the other thread.
  return work_.run<DeviceInfo>([access = access_] { return readDeviceInfo(access); });
}

}  // namespace qv::platform::windows_platform
