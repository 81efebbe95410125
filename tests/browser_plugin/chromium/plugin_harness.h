/*
 * Stands in for the host around the plugin and for the shell that listens to it, so tests can run
 * the plugin without a window, clipboard or keyboard. The host doubles write down what the plugin
 * does to them and give back values that the test sets beforehand. A test acts, calls pumpUntil to
 * let the loop and real time move on together, then reads the records. Only the frame sink guards
 * its records with a lock; the others are plain fields.
 */
#pragma once

// What the plugin's tests share: a frame sink and a keyboard route that record, a shell side
// that talks to the plugin over the channels, and a pump for the test loop.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "browser_plugin/common/page_prompts.h"
#include "browser_plugin/common/recording_prompts.h"
#include "host/clipboard.h"
#include "host/frames.h"
#include "host/keyboard.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/messenger.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/graphics/geometry.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::browser_plugin::testing {

// The getters return copies made under the lock, so a test can go through them while more frames
// are being published.
class RecordingSink final : public host::FrameSink {
 public:
  // Numbers start at 1, so a test can use 0 for no texture yet.
  std::int64_t registerTexture() override { return nextId_++; }
  void unregisterTexture(std::int64_t id) override {
    std::lock_guard lock(mutex_);
    unregistered_.push_back(id);
  }
  // The size is noted before the move, since the frame may no longer be read afterwards. Sizes are
  // kept for every frame, the frame itself only for the latest.
  void publish(std::int64_t id, host::Frame frame) override {
    std::lock_guard lock(mutex_);
    frames_.push_back({id, frame.width, frame.height});
    last_ = std::move(frame);
  }

  struct Published {
    std::int64_t id;
    int width;
    int height;
  };
  std::vector<Published> frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
  }
  host::Frame last() const {
    std::lock_guard lock(mutex_);
    return last_;
  }
  std::vector<std::int64_t> unregistered() const {
    std::lock_guard lock(mutex_);
    return unregistered_;
  }

 private:
  mutable std::mutex mutex_;
  std::int64_t nextId_ = 1;
  std::vector<Published> frames_;
  std::vector<std::int64_t> unregistered_;
  host::Frame last_;
};

class RecordingClipboard final : public host::Clipboard {
 public:
  void write(const host::ClipboardContent& content) override { written.push_back(content); }
  // What was written does not come back here: a test fills held itself to decide what the plugin
  // reads.
  host::ClipboardContent read() override { return held; }
  std::vector<host::ClipboardContent> written;
  host::ClipboardContent held;
};

class RecordingRoute final : public host::KeyboardRoute {
 public:
  // Keeps only the address, so the sink has to stay alive until it is released or another one
  // claims the route.
  void claim(host::KeyboardSink& sink) override {
    sink_ = &sink;
    log.push_back("claim");
  }
  void release() override {
    sink_ = nullptr;
    log.push_back("release");
  }
  int heldModifiers() const override { return modifiers; }
  // An empty caret is recorded too, so a test can see when it was taken away. The id is not kept.
  void showCaret(std::int64_t, std::optional<graphics::Rect> caret) override {
    carets.push_back(caret);
  }
  host::KeyboardSink* sink() const { return sink_; }
  std::vector<std::optional<graphics::Rect>> carets;
  std::vector<std::string> log;
  int modifiers = 0;

 private:
  host::KeyboardSink* sink_ = nullptr;
};

// Keeps each request; a test answers it.
class RecordingChooser final : public FileChooser {
 public:
  struct Asked {
    FileChooserRequest request;
    std::function<void(std::optional<std::vector<std::string>>)> chosen;
  };
  // Nothing is answered here: the callback is stored, and the request stays open until the test
  // calls chosen, with paths or with an empty optional.
  void choose(const FileChooserRequest& request,
              std::function<void(std::optional<std::vector<std::string>>)> chosen) override {
    asked.push_back({request, std::move(chosen)});
  }
  std::vector<Asked> asked;
};

// Runs the loop until `done` holds or `limit` of real time passed; the fake clock follows.
inline bool pumpUntil(runtime::TestLoop& loop, const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  // The condition is checked before the deadline, so even a limit of zero gives the loop one full
  // round.
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    loop.runUntilIdle();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Moves the fake clock by the same 2 ms that were slept, so timers on the loop come due during
    // the wait.
    loop.advance(std::chrono::milliseconds(2));
  }
}

// The shell's side of one instance: its events, in arrival order.
struct EventLog {
  std::vector<channels::Value> events;

  // Events without a text "type" are passed over. The others keep their arrival order, so a test
  // can compare a whole sequence of values.
  std::vector<channels::Value> valuesOf(const std::string& type) const {
    std::vector<channels::Value> out;
    for (const auto& e : events) {
      const auto* t = e.find("type");
      if (t && t->isString() && t->asString() == type) out.push_back(*e.find("value"));
    }
    return out;
  }
  bool has(const std::string& type, const channels::Value& value) const {
    for (const auto& v : valuesOf(type)) {
      if (v == value) return true;
    }
    return false;
  }
  // Unlike valuesOf, this needs every recorded event to have a "type".
  std::vector<std::string> types() const {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.find("type")->asString());
    return out;
  }
};

}  // namespace qv::browser_plugin::testing
