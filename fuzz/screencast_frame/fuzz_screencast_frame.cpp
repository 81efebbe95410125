// Any text as an engine message: the in-place frame scan must never read out of bounds, and
// wherever the full parse reads the same text it must agree with it on every field it finds.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "browser_plugin/chromium/engine_message.h"
#include "browser_plugin/chromium/screencast_frame.h"

namespace {

using namespace qv::browser_plugin;

void check(bool holds) {
  if (!holds) std::abort();
}

// The full parse refuses a number too large for a double; the scan takes any number the
// grammar allows.
bool overflowsADouble(std::string_view text) {
  try {
    (void)json::parse(text.begin(), text.end());
  } catch (const json::out_of_range&) {
    return true;
  } catch (const json::exception&) {
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A message on the pipe ends at its first NUL (the full parse would stop there too).
  std::string_view text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  size = text.size();
  const auto frame = scanScreencastFrame(text);
  const json full = parseEngineMessage(text);
  if (frame) {
    if (frame->dataOffset) check(*frame->dataOffset + frame->dataSize <= size);
    if (full.is_null()) {
      // What the scan takes, the full parse takes, but for numbers past a double.
      check(overflowsADouble(text));
      return 0;
    }
    check(full.value("method", json()) == "Page.screencastFrame" && !full.contains("id"));
    const json params = full.value("params", json());
    const json ack = params.is_object() ? params.value("sessionId", json()) : json();
    if (frame->ackSession) {
      check(ack.is_number_integer() && ack.get<std::int64_t>() == *frame->ackSession);
    }
    if (frame->dataOffset) {
      check(params.value("data", json()) ==
            json(std::string(text.substr(*frame->dataOffset, frame->dataSize))));
    }
    const json metadata = params.is_object() ? params.value("metadata", json()) : json();
    const json width = metadata.is_object() ? metadata.value("deviceWidth", json()) : json();
    // Sizes below a pixel are refused either way, however each rounds them.
    if (width.is_number() && std::isfinite(width.get<double>()) && width.get<double>() >= 1) {
      check(width.get<double>() == frame->deviceWidth);
    }
    if (frame->targetSession.find('\\') == std::string::npos) {
      const json session = full.value("sessionId", json());
      check(frame->targetSession.empty() ? !session.is_string() || session == ""
                                         : session == frame->targetSession);
    }
    return 0;
  }
  // Not a frame to the scan: nor to the full parse, unless the method was written with escapes.
  if (full.is_object() && full.value("method", json()) == "Page.screencastFrame" &&
      !full.contains("id")) {
    check(text.find('\\') != std::string_view::npos);
  }
  return 0;
}
