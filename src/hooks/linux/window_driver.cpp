/*
 * Reads commands, one per line, from a pipe, acts them out on the window and prints numbered
 * answers on standard output. readPipe gathers bytes into lines and queues them; runQueued takes
 * them in order and run carries one out. A wait command holds the queue until its condition is met
 * or its deadline passes, when finishWait answers and lets the queue go on. The present observer
 * refreshes the list of shown texts, so the commands that look for text see the last presented
 * frame.
 */
#include "hooks/linux/window_driver.h"

#include <fcntl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDropEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "desktop/qt/key_codes.h"
#include "desktop/qt/qt_clipboard.h"
#include "desktop/qt/window_host.h"
#include "hooks/linux/driven_file_chooser.h"
#include "hooks/linux/window_screenshots.h"
#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/log.h"

namespace qv::hooks {
namespace {

using desktop::codeOfQtKey;
using desktop::QtClipboard;
using desktop::qtKeyOfCode;

// The largest difference allowed in each colour channel when wait-pixel names none: with 12, a
// wanted red of 200 matches 188 to 212.
constexpr int kDefaultTolerance = 12;
// The error text of the wait commands spells this limit out, so change both together.
constexpr double kMaxWaitSeconds = 600;
// A wait on a window that presents nothing is noticed as timed out up to about this long after its
// deadline.
constexpr int kWaitPollMs = 100;
constexpr std::size_t kMaxLine = 4096;

std::string wallClockNs() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

// Splits off the first word; the rest keeps its inner spaces.
std::pair<std::string_view, std::string_view> firstWord(std::string_view text) {
  // Spaces before the first word and between it and the rest are dropped, trailing ones stay: "
  // click-text  Sign in" gives "click-text" and "Sign in". Both views point into the caller's text
  // and live no longer than it does.
  const auto start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return {{}, {}};
  text.remove_prefix(start);
  const auto end = text.find(' ');
  if (end == std::string_view::npos) return {text, {}};
  std::string_view rest = text.substr(end + 1);
  const auto restStart = rest.find_first_not_of(' ');
  rest = restStart == std::string_view::npos ? std::string_view{} : rest.substr(restStart);
  return {text.substr(0, end), rest};
}

// The arguments as numbers, exactly `count` of them (or `count - optional` at least).
std::vector<double> numbers(std::string_view text, std::size_t least, std::size_t most) {
  std::vector<double> out;
  for (auto [word, rest] = firstWord(text); !word.empty(); std::tie(word, rest) = firstWord(rest)) {
    double value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word has to be used up, so "12px" is refused rather than read as 12.
    if (ec != std::errc{} || end != word.data() + word.size()) {
      throw Error("not a number: '" + std::string(word) + "'");
    }
    out.push_back(value);
  }
  // Both limits are included: click passes 2 and 3, so "10 20" and "10 20 2" are accepted and "10"
  // is not.
  if (out.size() < least || out.size() > most) {
    throw Error("expected " + std::to_string(least) +
                (least == most ? "" : "-" + std::to_string(most)) + " numbers");
  }
  return out;
}

QRgb parseColour(std::string_view hex) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
  // The length test refuses short forms such as "FFF", and the end test refuses anything with a
  // character that is not a hex digit. "1E90FF" gives red 30, green 144 and blue 255.
  if (hex.size() != 6 || ec != std::errc{} || end != hex.data() + hex.size()) {
    throw Error("not a colour RRGGBB: '" + std::string(hex) + "'");
  }
  return qRgb(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
              static_cast<int>(value & 0xFF));
}

// A key by the code of its physical key ("KeyA", "Delete", "F5", "ArrowLeft"), or by the
// shorter names scripts have used ("Return", "Left"), or by the character it types ("a").
int namedKey(std::string_view name) {
  static const std::map<std::string_view, Qt::Key> kShort{
      {"Return", Qt::Key_Return}, {"Escape", Qt::Key_Escape}, {"Space", Qt::Key_Space},
      {"Left", Qt::Key_Left},     {"Right", Qt::Key_Right},   {"Up", Qt::Key_Up},
      {"Down", Qt::Key_Down},
  };
  if (const auto it = kShort.find(name); it != kShort.end()) return it->second;
  if (const int key = qtKeyOfCode(name); key != Qt::Key_unknown) return key;
  // Qt numbers its letter keys by their capitals, so "a" is raised to "A" (65, Qt::Key_A) before
  // it goes through the code table and back.
  if (name.size() == 1) {
    if (const int key = qtKeyOfCode(codeOfQtKey(QChar(name[0]).toUpper().unicode(), false));
        key != Qt::Key_unknown) {
      return key;
    }
  }
  throw Error("unknown key '" + std::string(name) + "'");
}

// Leading modifiers joined with "+" ("Ctrl+Shift+"), taken off the front of `name`.
Qt::KeyboardModifiers takeModifiers(std::string_view& name) {
  static const std::pair<std::string_view, Qt::KeyboardModifier> kModifiers[] = {
      {"Alt+", Qt::AltModifier},
      {"Ctrl+", Qt::ControlModifier},
      {"Shift+", Qt::ShiftModifier},
      {"Meta+", Qt::MetaModifier}};
  Qt::KeyboardModifiers modifiers;
  // Goes round again after any match, so the order in the command does not matter: "Shift+Alt+A"
  // loses "Shift+" in the first round and "Alt+" in the second, and the third finds nothing and
  // ends with "A" left.
  for (bool found = true; found;) {
    found = false;
    for (const auto& [prefix, modifier] : kModifiers) {
      if (name.starts_with(prefix)) {
        modifiers |= modifier;
        name.remove_prefix(prefix.size());
        found = true;
      }
    }
  }
  return modifiers;
}

// What a keyboard types with the key: a character, unless a modifier other than Shift makes it
// a shortcut.
QString typedText(int key, Qt::KeyboardModifiers modifiers) {
  // "Ctrl+A" therefore types nothing, while "Shift+A" types "A" and "A" alone types "a".
  if (modifiers & ~Qt::KeyboardModifiers(Qt::ShiftModifier)) return {};
  if (key == Qt::Key_Return) return "\r";
  if (key == Qt::Key_Tab) return "\t";
  if (key == Qt::Key_Space) return " ";
  if (key >= Qt::Key_A && key <= Qt::Key_Z) {
    // Qt's letter keys have the values of the capital letters, so the key itself is the character,
    // lowered when Shift is not held.
    const QChar c(static_cast<char16_t>(key));
    return modifiers & Qt::ShiftModifier ? QString(c) : QString(c.toLower());
  }
  // The other printable ASCII keys also carry their character as their value. With Shift they give
  // no text, since what Shift and a digit or sign type depends on the keyboard layout.
  if (key > Qt::Key_Space && key < 0x7f && !(modifiers & Qt::ShiftModifier)) {
    return QString(QChar(static_cast<char16_t>(key)));
  }
  return {};
}

// The key a keyboard would report with this character: letters and digits have their own.
int keyOf(QChar c) {
  // "c" and "C" both give Qt::Key_A + 2, which is Qt::Key_C; the case is kept by the text of the
  // key event, not by the key.
  if (c.isLetter() && c.unicode() < 128) return Qt::Key_A + (c.toUpper().unicode() - 'A');
  if (c.isDigit() && c.unicode() < 128) return Qt::Key_0 + (c.unicode() - '0');
  if (c == ' ') return Qt::Key_Space;
  return Qt::Key_unknown;
}

// A drag from another program, as Qt hands one to the window: it enters and moves to the point,
// then drops there if the window took it, or is taken away. What a file manager offers: copy,
// move or link.
std::string dragAndDrop(QWindow& window, QPoint at, const QList<QUrl>& urls) {
  // Lives on the stack because sendEvent returns after the window has handled the event, so the
  // events' pointers to it stay good until the end of this function.
  QMimeData data;
  data.setUrls(urls);
  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &enter);
  QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &move);
  // The verdict comes from the move at this point, whatever the window said to the enter. A
  // refused drag still gets a leave, so the window can clear what it showed for the drag.
  if (!move.isAccepted() || move.dropAction() == Qt::IgnoreAction) {
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&window, &leave);
    return "refused";
  }
  QDropEvent drop(at, offered, &data, Qt::NoButton, Qt::NoModifier);
  // The drop carries the action the window picked during the move, as a real drag would, instead
  // of the default for the offered ones.
  drop.setDropAction(move.dropAction());
  QCoreApplication::sendEvent(&window, &drop);
  return drop.isAccepted() ? "accepted" : "refused";
}

}  // namespace

WindowDriver::WindowDriver(QtWindowHost& host, const std::filesystem::path& pipe,
                           WindowScreenshots* screenshots)
    : host_(host), screenshots_(screenshots) {
  // Opened for writing too, so the pipe never reads as ended between two writers.
  fd_ = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    throw Error("cannot open the driver pipe " + pipe.string() + ": " + std::strerror(errno));
  }
  // Wakes readPipe from the event loop when bytes arrive, so commands run between the program's
  // other events and need no locks.
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                   [this] { readPipe(); });
  waitTimer_ = std::make_unique<QTimer>();
  // Only the interval is set here; a wait command starts the timer and finishWait stops it.
  waitTimer_->setInterval(kWaitPollMs);
  // Time limits are checked even while nothing is presented.
  QObject::connect(waitTimer_.get(), &QTimer::timeout, waitTimer_.get(), [this] {
    if (wait_ && std::chrono::steady_clock::now() >= wait_->deadline) finishWait(false);
  });
  host_.setPresentObserver([this](const graphics::DisplayList& frame) { framePresented(frame); });
}

WindowDriver::~WindowDriver() {
  // The observer holds a bare pointer to this driver, so it goes first. The notifier goes before
  // the descriptor is closed, or it would still be watching a number that the system may hand out
  // again.
  host_.setPresentObserver(nullptr);
  notifier_.reset();
  if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<WindowDriver> WindowDriver::fromEnvironment(QtWindowHost& host,
                                                            WindowScreenshots* screenshots) {
  const char* pipe = std::getenv("QV_DRIVE_FIFO");
  // An unset or empty variable means no driver. A pipe that cannot be opened is logged and also
  // gives null, so the program runs on without being driven.
  if (pipe == nullptr || *pipe == '\0') return nullptr;
  try {
    return std::make_unique<WindowDriver>(host, pipe, screenshots);
  } catch (const std::exception& e) {
    runtime::logLine(e.what());
    return nullptr;
  }
}

void WindowDriver::addCommand(std::string name, Command command) {
  // Adding a name a second time replaces the earlier command.
  commands_[std::move(name)] = std::move(command);
}

void WindowDriver::readPipe() {
  char buffer[4096];
  for (;;) {
    // The descriptor does not block, so the loop ends with a failed read once the pipe is drained.
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got <= 0) break;
    partial_.append(buffer, static_cast<std::size_t>(got));
  }
  std::size_t newline = 0;
  // What follows the last newline stays in partial_ for the next read: "mo" and then "ve 1 2\n"
  // make the one command "move 1 2".
  while ((newline = partial_.find('\n')) != std::string::npos) {
    std::string line = partial_.substr(0, newline);
    partial_.erase(0, newline + 1);
    // Lines ending in "\r\n" work too. Empty lines are dropped here and so take no number in the
    // answers.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) queue_.push_back(std::move(line));
  }
  if (partial_.size() > kMaxLine) {
    partial_.clear();
    ++count_;
    answer("failed: line too long");
  }
  runQueued();
}

void WindowDriver::runQueued() {
  // Run again by finishWait, because a pending wait stops this loop with the later lines still
  // queued.
  while (!wait_ && !queue_.empty()) {
    const std::string line = std::move(queue_.front());
    queue_.pop_front();
    ++count_;
    try {
      // No value means that a wait has begun and finishWait will answer; an empty one gives a bare
      // "ok".
      if (auto detail = run(line)) answer(detail->empty() ? "ok" : "ok " + *detail);
    } catch (const std::exception& e) {
      answer(std::string("failed: ") + e.what());
    }
  }
}

void WindowDriver::answer(std::string_view outcome) {
  // The length is passed along because a string_view need not end in a null character.
  std::printf("driver: #%d %.*s\n", count_, static_cast<int>(outcome.size()), outcome.data());
  std::fflush(stdout);
}

// Carries out one line and returns the detail for its "ok" answer, or nullopt when the answer
// comes later. Errors are thrown for runQueued to report. verb and args are views into the line,
// so anything that outlives this call has to copy them.
std::optional<std::string> WindowDriver::run(std::string_view line) {
  const auto [verb, args] = firstWord(line);
  QWindow& window = host_.window();
  // Input answers with the time it began, for figures that time what it causes.
  const std::string began = wallClockNs();
  const auto mouse = [this, &window](QEvent::Type type, QPointF at, Qt::MouseButton button,
                                     Qt::MouseButtons held,
                                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Remembered because scroll takes no position of its own and turns the wheel where the pointer
    // was last.
    pointer_ = at;
    QMouseEvent event(type, at, window.mapToGlobal(at), button, held, modifiers);
    QCoreApplication::sendEvent(&window, &event);
  };
  const auto click = [&](QPointF at, int count, Qt::KeyboardModifiers modifiers) {
    // The pointer arrives before it presses, so the window can react to it being there, as with a
    // real mouse. A count of 2 then sends press, release, press, release.
    mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, modifiers);
    for (int i = 0; i < count; ++i) {
      mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
      // The released button is named as the cause but no longer counted among those held.
      mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
    }
    return began;
  };

  if (verb == "move") {
    const auto v = numbers(args, 2, 2);
    mouse(QEvent::MouseMove, QPointF(v[0], v[1]), Qt::NoButton, Qt::NoButton);
    return began;
  }
  if (verb == "click") {
    // Modifiers lead: "click Shift+10 20".
    std::string_view rest = args;
    const Qt::KeyboardModifiers modifiers = takeModifiers(rest);
    const auto v = numbers(rest, 2, 3);
    const int count = v.size() == 3 ? static_cast<int>(v[2]) : 1;
    if (count < 1 || count > 3) throw Error("a click counts 1 to 3 presses");
    return click(QPointF(v[0], v[1]), count, modifiers);
  }
  if (verb == "click-text") {
    const ShownText* shown = findText(args);
    if (shown == nullptr) throw Error("no text '" + std::string(args) + "' is shown");
    // The centre is worked out before any event is sent: handling one may present a frame, which
    // refills shown_ and leaves this reference dangling.
    const graphics::Rect& b = shown->box;
    return click(QPointF(b.left + b.width / 2, b.top + b.height / 2), 1, Qt::NoModifier);
  }
  if (verb == "scroll") {
    const auto v = numbers(args, 2, 2);
    // Wheel deltas in eighths of a degree, as a mouse wheel sends them.
    QWheelEvent event(pointer_, window.mapToGlobal(pointer_), QPoint(),
                      QPoint(static_cast<int>(v[0]), static_cast<int>(v[1])), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&window, &event);
    return began;
  }
  if (verb == "type") {
    const QString text = QString::fromUtf8(args.data(), static_cast<qsizetype>(args.size()));
    for (const QChar c : text) {
      // The text carries the character itself, so one without a key of its own here, such as "é",
      // still arrives, with Qt::Key_unknown. Capitals are sent without Shift.
      const int key = keyOf(c);
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(&window, &press);
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(&window, &release);
    }
    return began;
  }
  if (verb == "key") {
    std::string_view name = args;
    // Modifiers come off first, so what is left is a bare key name: "Ctrl+Shift+KeyA" leaves
    // "KeyA".
    const Qt::KeyboardModifiers modifiers = takeModifiers(name);
    const int key = namedKey(name);
    const QString text = typedText(key, modifiers);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(&window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(&window, &release);
    return began;
  }
  if (verb == "caret") {
    // What an input method is told when it asks where to show its candidates.
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImCursorRectangle);
    QCoreApplication::sendEvent(&window, &query);
    const QRectF r = query.value(Qt::ImCursorRectangle).toRectF();
    // "none" covers both a window that takes no text now and one that gives no caret rectangle.
    if (!query.value(Qt::ImEnabled).toBool() || r.isNull()) return std::string("none");
    return std::to_string(static_cast<int>(r.x())) + " " + std::to_string(static_cast<int>(r.y())) +
           " " + std::to_string(static_cast<int>(r.width())) + " " +
           std::to_string(static_cast<int>(r.height()));
  }
  if (verb == "clipboard") {
    if (!args.empty()) throw Error("clipboard takes no arguments");
    return QtClipboard().read().text;
  }
  if (verb == "set-clipboard") {
    QtClipboard().write({std::string(args), {}});
    return std::string();
  }
  if (verb == "window-state") {
    if (args == "minimised") {
      window.setWindowState(Qt::WindowMinimized);
    } else if (args == "normal") {
      window.setWindowState(Qt::WindowNoState);
    } else {
      throw Error("window-state minimised or normal");
    }
    return std::string();
  }
  if (verb == "geometry") {
    if (!args.empty()) throw Error("geometry takes no arguments");
    return encodePlacement(host_.placement());
  }
  if (verb == "shown-area") {
    // Where the window is now, full screen included; "geometry" is where it is remembered.
    if (!args.empty()) throw Error("shown-area takes no arguments");
    const QRect area = window.geometry();
    const Qt::WindowStates states = window.windowStates();
    // Full screen is tested first because a window can carry both flags at once.
    const char* state = (states & Qt::WindowFullScreen) != 0  ? "full-screen"
                        : (states & Qt::WindowMaximized) != 0 ? "maximised"
                                                              : "normal";
    return std::to_string(area.x()) + " " + std::to_string(area.y()) + " " +
           std::to_string(area.width()) + " " + std::to_string(area.height()) + " " + state;
  }
  if (verb == "drop-files" || verb == "drop-urls") {
    const auto [x, afterX] = firstWord(args);
    const auto [y, items] = firstWord(afterX);
    // The two words are joined again so that one call checks them both, and a missing one fails as
    // "expected 2 numbers".
    const auto at = numbers(std::string(x) + " " + std::string(y), 2, 2);
    QList<QUrl> urls;
    for (const std::string& item : DrivenFileChooser::pathList(items)) {
      const QString text = QString::fromStdString(item);
      // Strict mode makes a malformed address an invalid QUrl, where the default mode would try to
      // repair it.
      urls.push_back(verb == "drop-files" ? QUrl::fromLocalFile(text)
                                          : QUrl(text, QUrl::StrictMode));
    }
    return dragAndDrop(window, QPointF(at[0], at[1]).toPoint(), urls);
  }
  if (verb == "close") {
    if (!args.empty()) throw Error("close takes no arguments");
    // Put off to the next turn of the event loop, so this command's answer is printed before the
    // window starts to close.
    QTimer::singleShot(0, &window, [&window] { window.close(); });
    return std::string();
  }
  if (verb == "resize") {
    const auto v = numbers(args, 2, 2);
    if (v[0] < 1 || v[1] < 1 || v[0] > 8192 || v[1] > 8192) throw Error("size out of range");
    window.resize(static_cast<int>(v[0]), static_cast<int>(v[1]));
    return std::string();
  }
  if (verb == "shot") {
    if (screenshots_ == nullptr) throw Error("no screenshot folder (QV_SCREENSHOT_DIR)");
    const auto file = screenshots_->take();
    // An empty path from take is reported as a failure, so an "ok" here always names a file.
    if (file.empty()) throw Error("nothing shown yet");
    return file.string();
  }
  if (verb == "texts") {
    std::string all;
    for (const ShownText& shown : shown_) all += (all.empty() ? "" : " | ") + shown.text;
    return all;
  }
  if (verb == "wait-text" || verb == "wait-pixel") {
    const auto [secondsText, rest] = firstWord(args);
    const double seconds = numbers(secondsText, 1, 1)[0];
    // Written as a negation so that "nan", which from_chars accepts as a number, is refused as
    // well: its comparisons are all false.
    if (!(seconds > 0 && seconds <= kMaxWaitSeconds)) throw Error("wait 0 to 600 seconds");
    Wait wait;
    // Kept on the steady clock, so a change of the system time neither shortens nor stretches the
    // wait. 0.25 seconds becomes 250 milliseconds.
    wait.deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    if (verb == "wait-text") {
      if (rest.empty()) throw Error("wait for which text?");
      wait.what = "text '" + std::string(rest) + "'";
      // Copies the text, because the line that args points into is gone by the time a later frame
      // calls this.
      wait.satisfied = [this, text = std::string(rest)] { return findText(text) != nullptr; };
    } else {
      const auto [x, afterX] = firstWord(rest);
      const auto [y, afterY] = firstWord(afterX);
      const auto [colour, afterColour] = firstWord(afterY);
      const auto at = numbers(std::string(x) + " " + std::string(y), 2, 2);
      const QRgb wanted = parseColour(colour);
      const int tolerance =
          afterColour.empty() ? kDefaultTolerance : static_cast<int>(numbers(afterColour, 1, 1)[0]);
      wait.what = "colour " + std::string(colour) + " at " + std::string(x) + "," + std::string(y);
      wait.satisfied = [this, at, wanted, tolerance] {
        return pixelMatches(at[0], at[1], wanted, tolerance);
      };
    }
    // The condition may hold already, and a window at rest might present no further frame to
    // notice it, so it is tried once before waiting.
    if (wait.satisfied()) return wallClockNs();
    wait_ = std::move(wait);
    waitTimer_->start();
    // Leaves the answer to finishWait; with wait_ set, runQueued starts nothing more.
    return std::nullopt;
  }
  // Looked up last, so an added command with the name of a built-in one is not reached.
  if (const auto it = commands_.find(verb); it != commands_.end()) return it->second(args);
  throw Error("unknown command '" + std::string(verb) + "'");
}

void WindowDriver::finishWait(bool satisfied) {
  // Taken out and cleared before the queue goes on: runQueued does nothing while wait_ is set, and
  // the next line may be a wait that fills it again.
  const Wait wait = std::move(*wait_);
  wait_.reset();
  waitTimer_->stop();
  answer(satisfied ? "ok " + wallClockNs() : "failed: timed out waiting for " + wait.what);
  runQueued();
}

void WindowDriver::framePresented(const graphics::DisplayList& frame) {
  // Refilled before the wait is tried, since wait-text looks through this list. Texts stand in the
  // order they are painted.
  shown_.clear();
  for (const graphics::PaintOp& op : frame.ops) {
    if (const auto* text = std::get_if<graphics::DrawText>(&op)) {
      shown_.push_back({text->box, text->text});
    }
  }
  // Ending the wait also runs the queued commands, so they are carried out from within this
  // observer call.
  if (wait_ && wait_->satisfied()) finishWait(true);
}

bool WindowDriver::pixelMatches(double x, double y, QRgb colour, int tolerance) const {
  // Commands give window coordinates while pixelAt is asked in device pixels: at a ratio of 2, the
  // point 10,20 reads pixel 20,40.
  const double ratio = host_.window().devicePixelRatio();
  const auto pixel = host_.pixelAt(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
  // With no pixel to read there is no match, so a wait goes on until a later frame or its
  // deadline.
  if (!pixel) return false;
  return std::abs(qRed(*pixel) - qRed(colour)) <= tolerance &&
         std::abs(qGreen(*pixel) - qGreen(colour)) <= tolerance &&
         std::abs(qBlue(*pixel) - qBlue(colour)) <= tolerance;
}

const WindowDriver::ShownText* WindowDriver::findText(std::string_view text) const {
  for (const ShownText& shown : shown_) {
    // The whole text has to be equal, case included, and the first one painted wins. The pointer
    // is good until the next presented frame refills shown_.
    if (shown.text == text) return &shown;
  }
  return nullptr;
}

}  // namespace qv::hooks
