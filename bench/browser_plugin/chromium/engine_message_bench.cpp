// An engine message carrying a page's web message, parsed as the pipe's reader thread does
// before the UI thread sees it; the UI thread then only reads the payload's size in place.
#include <benchmark/benchmark.h>

#include <string>

#include "browser_plugin/chromium/engine_message.h"
#include "protocol/web_message.h"

namespace {

using namespace qv::browser_plugin;

std::string bindingCall(std::size_t payloadBytes) {
  // The payload is the page's JSON text, escaped once more inside the engine's message.
  std::string payload = "[\\\"" + std::string(payloadBytes, 'a') + "\\\"]";
  return R"({"method":"Runtime.bindingCalled","params":{"name":"__qvPostMessage","payload":")" +
         payload + R"(","executionContextId":3},"sessionId":"S1"})";
}

void BM_ReadBindingCall(benchmark::State& state) {
  const std::string text = bindingCall(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    EngineMessage message = readEngineMessage(text);
    const auto& payload = message.value["params"]["payload"].get_ref<const std::string&>();
    benchmark::DoNotOptimize(payload.size() > qv::protocol::kMaxWebMessageBytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadBindingCall)->Arg(1 << 20)->Arg(30 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
