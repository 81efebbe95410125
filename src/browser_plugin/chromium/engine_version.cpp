#include "browser_plugin/chromium/engine_version.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>

namespace qv::browser_plugin {
namespace {

std::optional<std::string> askVersion(const std::string& binary) {
  if (::access(binary.c_str(), X_OK) != 0) return std::nullopt;
  std::string command = "'" + binary + "' --version 2>/dev/null";
  if (binary.find('\'') != std::string::npos) return std::nullopt;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string output;
  char buffer[256];
  while (output.size() < 4096) {
    std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe);
    if (n == 0) break;
    output.append(buffer, n);
  }
  ::pclose(pipe);
  return parseVersionOutput(output);
}

}  // namespace

std::optional<std::string> parseVersionOutput(std::string_view output) {
  std::size_t i = 0;
  while (i < output.size()) {
    while (i < output.size() && std::isspace(static_cast<unsigned char>(output[i]))) ++i;
    std::size_t start = i;
    while (i < output.size() && !std::isspace(static_cast<unsigned char>(output[i]))) ++i;
    std::string_view word = output.substr(start, i - start);
    bool numeric = !word.empty() && std::isdigit(static_cast<unsigned char>(word.front()));
    bool dotted = word.find('.') != std::string_view::npos;
    for (char c : word) {
      if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') numeric = false;
    }
    if (numeric && dotted) return std::string(word);
  }
  return std::nullopt;
}

EngineVersionProbe::EngineVersionProbe(std::string binary) {
  runtime::EventLoop* loop = &runtime::EventLoop::current();
  thread_ = std::thread([loop, result = result_, binary = std::move(binary)]() mutable {
    auto version = askVersion(binary);
    loop->postFromAnyThread([result, version]() mutable { result.complete(version); });
  });
}

EngineVersionProbe::~EngineVersionProbe() {
  thread_.join();
}

}  // namespace qv::browser_plugin
