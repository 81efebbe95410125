/*
 * Cuts the text at slashes and white space and returns the first word that looks like a dotted
 * number.
 */
#include "browser_plugin/chromium/engine_version.h"

#include <cctype>

namespace qv::browser_plugin {
namespace {

bool separates(char c) {
  return c == '/' || std::isspace(static_cast<unsigned char>(c));
}

}  // namespace

std::optional<std::string> parseVersionOutput(std::string_view output) {
  std::size_t i = 0;
  while (i < output.size()) {
    while (i < output.size() && separates(output[i])) ++i;
    std::size_t start = i;
    while (i < output.size() && !separates(output[i])) ++i;
    // The word is empty when the text ends in separators; it then fails the numeric test.
    std::string_view word = output.substr(start, i - start);
    bool numeric = !word.empty() && std::isdigit(static_cast<unsigned char>(word.front()));
    bool dotted = word.find('.') != std::string_view::npos;
    for (char c : word) {
      if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') numeric = false;
    }
    // In "Build 12 1.2" the word "12" has no dot and is passed over, so "1.2" is returned.
    if (numeric && dotted) return std::string(word);
  }
  return std::nullopt;
}

}  // namespace qv::browser_plugin
