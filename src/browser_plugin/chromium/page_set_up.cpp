/*
 * Prepares a DevTools session before its page or frame runs, and holds a new page back until that
 * preparation is confirmed. setUpSession sends its commands without waiting between them and then
 * awaits the replies. HeldPage takes such a pending set-up in hold, gathers further replies in
 * settle and the latest address in keep; release then awaits what was gathered and hands back the
 * address to load. Its state has no lock, so its calls and the resumed release belong on one
 * thread.
 */
#include "browser_plugin/chromium/page_set_up.h"

#include <utility>

#include "browser_plugin/chromium/page_caret.h"
#include "browser_plugin/chromium/page_clipboard.h"
#include "browser_plugin/chromium/page_drag.h"
#include "browser_plugin/chromium/page_scripts.h"
#include "browser_plugin/chromium/top_navigations.h"

namespace qv::browser_plugin {
namespace {

// Text edges in frames at 80 were twice as far from a lossless capture as at 90, for a quarter
// fewer bytes (bench/browser_plugin/chromium/measure_frames --sharpness).
constexpr int kJpegQuality = 90;

}  // namespace

json screencastParameters() {
  return {{"format", "jpeg"}, {"quality", kJpegQuality}};
}

// The colour channels stay whole numbers from 0 to 255 while alpha becomes a fraction: 0x80ff0000
// gives r 255, g 0, b 0 and a 128/255, about 0.5.
json engineColor(std::uint32_t argb) {
  return {{"r", (argb >> 16) & 0xff},
          {"g", (argb >> 8) & 0xff},
          {"b", argb & 0xff},
          {"a", static_cast<double>((argb >> 24) & 0xff) / 255.0}};
}

runtime::Pending<void> setUpSession(DevToolsClient& c, const std::string& sessionId,
                                    const SessionSetUp& setUp) {
  const bool page = setUp.scope == SessionSetUp::Scope::page;
  std::vector<runtime::Pending<json>> steps;
  steps.push_back(c.send("Page.enable", {}, sessionId));
  steps.push_back(c.send("Runtime.enable", {}, sessionId));
  if (page) {
    steps.push_back(c.send("Network.enable", {}, sessionId));
    steps.push_back(c.send("Security.enable", {}, sessionId));
    steps.push_back(c.send("Inspector.enable", {}, sessionId));
    if (setUp.gateNavigations) {
      steps.push_back(c.send("Fetch.enable", TopNavigations::pausedRequests(), sessionId));
    }
    if (setUp.interceptFileChooser) {
      steps.push_back(c.send("Page.setInterceptFileChooserDialog", {{"enabled", true}}, sessionId));
    }
  }
  // Sent ahead of the scripts: they also run at once in a document already there, and the report
  // script needs its binding.
  steps.push_back(c.send("Runtime.addBinding",
                         {{"name", kReportBinding}, {"executionContextName", kPluginWorld}},
                         sessionId));
  for (const char* source : {kReportScript, kClipboardScript, kCaretScript, kDropGuardScript}) {
    steps.push_back(c.send(
        "Page.addScriptToEvaluateOnNewDocument",
        {{"source", std::string(source)}, {"worldName", kPluginWorld}, {"runImmediately", true}},
        sessionId));
  }
  if (page) {
    steps.push_back(c.send("Runtime.addBinding", {{"name", kMessageBinding}}, sessionId));
    steps.push_back(c.send("Page.addScriptToEvaluateOnNewDocument",
                           {{"source", std::string(kMessagingScript)}, {"runImmediately", true}},
                           sessionId));
  }
  for (const auto& script : setUp.scripts) {
    steps.push_back(c.send("Page.addScriptToEvaluateOnNewDocument",
                           {{"source", script}, {"runImmediately", true}}, sessionId));
  }
  // Cross-site frames run in processes of their own; they are held at birth like the page.
  steps.push_back(c.send("Target.setAutoAttach",
                         {{"autoAttach", true},
                          {"waitForDebuggerOnStart", true},
                          {"flatten", true},
                          {"filter", {{{"type", "iframe"}}}}},
                         sessionId));
  if (page) {
    if (setUp.background) {
      steps.push_back(c.send("Emulation.setDefaultBackgroundColorOverride",
                             {{"color", engineColor(*setUp.background)}}, sessionId));
    }
    steps.push_back(c.send("Page.startScreencast", screencastParameters(), sessionId));
  }
  // The commands are all out by now, so awaiting them in turn adds no round trips. The arguments
  // taken by reference are not read again from here on.
  for (auto& step : steps) co_await std::move(step);
}

void HeldPage::hold(runtime::Pending<void> setUp) {
  setUp_ = std::move(setUp);
  steps_.clear();
  held_ = true;
}

void HeldPage::drop() {
  held_ = false;
  setUp_.reset();
  steps_.clear();
}

// While the page is held the caller gets an empty object, not the engine's result; a failure of
// the real reply surfaces from release.
runtime::Pending<json> HeldPage::settle(runtime::Pending<json> reply) {
  if (!holding()) return reply;
  steps_.push_back(std::move(reply));
  return runtime::Pending<json>::value(json::object());
}

// During a release held_ is already false, so a second address only replaces the first: keep("a")
// on a held page returns true, keep("b") during the release returns false, and release yields "b".
bool HeldPage::keep(const std::string& url) {
  nextUrl_ = url;
  return held_;
}

runtime::Pending<std::string> HeldPage::release(std::function<runtime::Pending<void>()> denied) {
  held_ = false;
  releasing_ = true;
  try {
    if (setUp_) {
      auto setUp = std::move(*setUp_);
      setUp_.reset();
      co_await std::move(setUp);
    }
    // The denials are the browser's, not the session's: no page runs before they are in.
    if (denied) {
      auto done = denied();
      co_await std::move(done);
    }
    // Steps the shell adds meanwhile are waited for too.
    while (!steps_.empty()) {
      // Taken out before waiting, since settle may append to steps_ while this is suspended, which
      // could invalidate the iterators; the outer loop then picks up what was added.
      auto steps = std::exchange(steps_, {});
      for (auto& step : steps) co_await std::move(step);
    }
  } catch (...) {
    // Left set, holding() would stay true and settle would go on withholding replies.
    releasing_ = false;
    throw;
  }
  releasing_ = false;
  co_return std::exchange(nextUrl_, {});
}

}  // namespace qv::browser_plugin
