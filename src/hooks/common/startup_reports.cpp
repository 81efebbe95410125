/*
 * Prints lines on standard output for scripts outside the program, and flushes each at once,
 * because output to a pipe is otherwise held back in a buffer.
 */
#include "hooks/common/startup_reports.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "toolkit/graphics/display_list.h"
#include "toolkit/ui/ui_runtime.h"

namespace qv::hooks {

void printRealtimeLine(const char* name) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::printf("%s-realtime-ns: %lld\n", name,
              static_cast<long long>(std::chrono::nanoseconds(now).count()));
  std::fflush(stdout);
}

namespace {

void printFirstFrameLine() {
  printRealtimeLine("first-frame");
}

}  // namespace

void reportFirstFrameIfAsked(ui::UiRuntime& ui, std::function<void()> quit) {
  // Any value counts, even an empty one. With both variables set this branch wins, so the program
  // quits after its line.
  if (std::getenv("QV_EXIT_AFTER_FIRST_FRAME") != nullptr) {
    ui.addAfterFrameCallback([quit = std::move(quit)] {
      printFirstFrameLine();
      quit();
    });
  } else if (std::getenv("QV_PRINT_FIRST_FRAME") != nullptr) {
    ui.addAfterFrameCallback(printFirstFrameLine);
  }
}

bool ShownTextsReport::asked() {
  return std::getenv("QV_PRINT_SHOWN_TEXTS") != nullptr;
}

void ShownTextsReport::framePresented(const graphics::DisplayList& frame) {
  std::string texts;
  for (const graphics::PaintOp& op : frame.ops) {
    if (const auto* text = std::get_if<graphics::DrawText>(&op)) {
      texts += (texts.empty() ? "" : " | ") + text->text;
    }
  }
  // last_ starts empty, so printed_ is what lets a first frame without text still print its line.
  if (printed_ && texts == last_) return;
  std::printf("shown-texts: %s\n", texts.c_str());
  std::fflush(stdout);
  printed_ = true;
  last_ = std::move(texts);
}

}  // namespace qv::hooks
