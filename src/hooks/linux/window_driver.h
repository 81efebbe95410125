#pragma once

#include <QPointF>
#include <QRgb>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/graphics/display_list.h"

class QSocketNotifier;
class QTimer;

namespace qv::desktop {
class QtWindowHost;
}

namespace qv::hooks {

using desktop::QtWindowHost;
class WindowScreenshots;

// Drives the window the way a person would, from lines of commands read from a named pipe:
// for end-to-end tests and soak runs of the whole program on a virtual display. Commands run
// one after another; each answers on standard output with
//   driver: #N ok [detail]      or      driver: #N failed: message
// where N counts the commands from 1. Coordinates are logical pixels of the window.
//   move X Y | click [MODIFIER+]X Y [COUNT] | click-text TEXT | scroll DX DY | type TEXT
//   key [MODIFIER+]NAME   (Alt+Left, Ctrl+KeyA, Shift+Delete: a key by its code, by the
//                          character it types, or Return Escape Space Left Right Up Down;
//                          modifiers Alt Ctrl Shift Meta)
//   clipboard | set-clipboard TEXT   (the desktop clipboard's text)
//   caret                 (where input methods are told the caret is: X Y W H, or none)
//   resize W H | window-state minimised|normal | shot | texts
//   close                 (after its answer, as the window manager's close button does)
//   geometry              (the window's normal area and state: X Y W H normal|maximised)
//   shown-area            (where the window is now: X Y W H normal|maximised|full-screen)
//   drop-files X Y PATH|PATH...   (files dragged from another program to the point and
//                                 dropped there if the window takes them: accepted|refused)
//   drop-urls X Y URL|URL...      (the same with addresses as they are: https:, file:, ...)
//   wait-text SECONDS TEXT             (a presented frame shows TEXT)
//   wait-pixel SECONDS X Y RRGGBB [T]  (a presented frame has that colour there, each channel
//                                       within T, 12 when not given)
// Answers of waits carry the wall-clock time in nanoseconds as their detail, those of input the
// time just before the window got it.
class WindowDriver {
 public:
  // Runs one registered command with the rest of its line; returns the detail of the answer
  // or throws qv::Error with the reason it failed.
  using Command = std::function<std::string(std::string_view arguments)>;

  WindowDriver(QtWindowHost& host, const std::filesystem::path& pipe,
               WindowScreenshots* screenshots);
  ~WindowDriver();
  WindowDriver(const WindowDriver&) = delete;
  WindowDriver& operator=(const WindowDriver&) = delete;

  // From QV_DRIVE_FIFO (the pipe's path; none when unset). A pipe that cannot be opened is
  // reported on standard error and gives none.
  static std::unique_ptr<WindowDriver> fromEnvironment(QtWindowHost& host,
                                                       WindowScreenshots* screenshots);

  // Adds a command of the program's own (for pieces the window does not know).
  void addCommand(std::string name, Command command);

 private:
  struct ShownText {
    graphics::Rect box;
    std::string text;
  };
  struct Wait {
    std::function<bool()> satisfied;
    std::chrono::steady_clock::time_point deadline;
    std::string what;
  };

  void readPipe();
  void runQueued();
  std::optional<std::string> run(std::string_view line);  // none while a wait is open
  void finishWait(bool satisfied);
  void answer(std::string_view outcome);
  void framePresented(const graphics::DisplayList& frame);
  bool pixelMatches(double x, double y, QRgb colour, int tolerance) const;
  const ShownText* findText(std::string_view text) const;

  QtWindowHost& host_;
  WindowScreenshots* screenshots_;
  int fd_ = -1;
  std::string partial_;
  std::deque<std::string> queue_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::unique_ptr<QTimer> waitTimer_;
  std::optional<Wait> wait_;
  std::vector<ShownText> shown_;
  std::map<std::string, Command, std::less<>> commands_;
  int count_ = 0;
  QPointF pointer_;  // where the last pointer event was, for wheel events
};

}  // namespace qv::hooks
