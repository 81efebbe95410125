/*
 * Converts between UTF-8 and UTF-16 through the system's two calls. Each direction asks for the
 * size first, then fills a string of just that size; the explicit length keeps a terminator out of
 * the count and lets embedded nulls through. utf8LengthOfWide follows the same rules by hand and
 * has to stay in step with utf8FromWide.
 */
#include "platform/windows/wide_text.h"

#include <windows.h>

#include <cstdint>
#include <limits>

#include "toolkit/runtime/errors.h"

namespace qv::platform::windows_platform {
namespace {

// A UTF-16 unit becomes at most three bytes, so this bounds both directions' output.
constexpr std::size_t kLongest = static_cast<std::size_t>(std::numeric_limits<int>::max() / 4);

int lengthOf(std::size_t size) {
  // The limit is 536870911 units; three bytes for each make 1610612733, which still fits an int.
  if (size > kLongest) throw Error("text of " + std::to_string(size) + " units is too long");
  return static_cast<int>(size);
}

}  // namespace

std::string utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = lengthOf(text.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) throw Error("cannot convert text to UTF-8");
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), size, nullptr, nullptr);
  return out;
}

std::size_t utf8LengthOfWide(std::wstring_view text) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto unit = static_cast<std::uint16_t>(text[i]);
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    // A high surrogate followed by a low one is a single character of four bytes, and the extra
    // step of i skips its second half. The bounds test comes first, so a high surrogate at the
    // very end counts as unpaired.
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      bytes += 4;
      ++i;
    } else {
      // An unpaired surrogate becomes U+FFFD, three bytes as well.
      bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
    }
  }
  return bytes;
}

std::wstring wideFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int length = lengthOf(text.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (size <= 0) throw Error("cannot convert text to UTF-16");
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), size);
  return out;
}

std::wstring wideFromCodepoint(char32_t codepoint) {
  if (codepoint > 0x10FFFF || (codepoint >= 0xD800 && codepoint <= 0xDFFF)) {
    return std::wstring(1, L'\xFFFD');
  }
  if (codepoint < 0x10000) return std::wstring(1, static_cast<wchar_t>(codepoint));
  // The remaining 20 bits are split into two tens: U+1F600 leaves 0xF600, whose halves 0x3D and
  // 0x200 give 0xD83D and 0xDE00.
  codepoint -= 0x10000;
  return {static_cast<wchar_t>(0xD800 + (codepoint >> 10)),
          static_cast<wchar_t>(0xDC00 + (codepoint & 0x3FF))};
}

}  // namespace qv::platform::windows_platform
