/*
 * Converts between UTF-8 and the UTF-16 of Windows wide strings; the string conversions call the
 * system twice, first to measure, then to fill a buffer of that size.
 */
#include "desktop/win32/direct2d/text_encoding.h"

#include <windows.h>

#include <climits>

namespace qv::direct2d {

std::wstring toUtf16(const std::string& utf8) {
  // The system call rejects a zero length and takes an int, so empty and oversized input both give
  // an empty string.
  if (utf8.empty() || utf8.size() > INT_MAX) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::wstring toUtf16(char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::wstring(1, L'\xFFFD');
  if (cp < 0x10000) return std::wstring(1, static_cast<wchar_t>(cp));
  // U+1F600 leaves 0xF600, whose upper and lower ten bits give the pair D83D DE00.
  cp -= 0x10000;
  return {static_cast<wchar_t>(0xD800 + (cp >> 10)), static_cast<wchar_t>(0xDC00 + (cp & 0x3FF))};
}

std::string toUtf8(const std::wstring& utf16) {
  if (utf16.empty() || utf16.size() > INT_MAX) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

}  // namespace qv::direct2d
