/*
 * Checks where keyboard input goes: to the toolkit's window client, or to a sink that has claimed
 * the keyboard and whose view is not covered. Ahead of both come the Escape handler, which may
 * take a press for itself, and Alt+Left, which turns into a back request. A fake client and a fake
 * sink write into one shared log; the tests drive the dispatcher and compare that log as text.
 */
#include "desktop/common/keyboard_dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::desktop {
namespace {

using ui::Key;
using ui::KeyEventType;

// Both ends write what reached them into one log, so a test sees order and destination.
struct Log {
  std::vector<std::string> lines;
};

// Type, key and modifiers are printed as numbers, so a down of Key::character with the text "a"
// reads 0/12/0/a. Renumbering either enumeration therefore changes the strings the tests expect.
std::string describe(const ui::KeyEvent& k) {
  return std::to_string(static_cast<int>(k.type)) + "/" + std::to_string(static_cast<int>(k.key)) +
         "/" + std::to_string(k.modifiers) + "/" + k.text;
}

class Client final : public ui::WindowClient {
 public:
  explicit Client(Log& log) : log_(log) {}
  void drawFrame() override {}
  void setWindowMetrics(graphics::Size, double, graphics::Insets) override {}
  void dispatchPointer(const ui::PointerEvent&) override {}
  bool dispatchKey(const ui::KeyEvent& event) override {
    log_.lines.push_back("toolkit key " + describe(event));
    return true;
  }
  void requestBack() override { log_.lines.push_back("back"); }

 private:
  Log& log_;
};

class Sink final : public host::KeyboardSink {
 public:
  explicit Sink(Log& log) : log_(log) {}
  void key(const ui::KeyEvent& event) override {
    log_.lines.push_back("sink key " + describe(event));
  }
  void commitText(const std::string& text) override { log_.lines.push_back("sink text " + text); }
  void composition(const host::Composition& c) override {
    log_.lines.push_back("sink composition " + c.text + "@" + std::to_string(c.cursor));
  }

 private:
  Log& log_;
};

ui::KeyEvent key(KeyEventType type, Key k, int modifiers = 0, std::string text = {}) {
  return {type, k, modifiers, std::move(text)};
}

TEST(BackShortcut, OnlyAltLeftGoingDown) {
  struct Row {
    ui::KeyEvent event;
    bool want;
  };
  // Alt must be the only modifier held, and a repeat of the held key counts as going down.
  const Row rows[] = {
      {key(KeyEventType::down, Key::left, ui::kAltModifier), true},
      {key(KeyEventType::repeat, Key::left, ui::kAltModifier), true},
      {key(KeyEventType::up, Key::left, ui::kAltModifier), false},
      {key(KeyEventType::down, Key::left), false},
      {key(KeyEventType::down, Key::left, ui::kAltModifier | ui::kShiftModifier), false},
      {key(KeyEventType::down, Key::left, ui::kAltModifier | ui::kControlModifier), false},
      {key(KeyEventType::down, Key::right, ui::kAltModifier), false},
  };
  for (const Row& row : rows) EXPECT_EQ(isBackShortcut(row.event), row.want) << describe(row.event);
}

class Dispatch : public ::testing::Test {
 protected:
  Dispatch() { dispatch_.setClient(client_); }
  // Declared before the client and the sink, which keep references to it: members are built in
  // this order and destroyed in reverse.
  Log log_;
  Client client_{log_};
  Sink sink_{log_};
  KeyboardDispatch dispatch_;
};

TEST_F(Dispatch, TheToolkitHasTheKeyboardUntilASinkClaimsItAndAfterItIsReleased) {
  const auto a = key(KeyEventType::down, Key::character, 0, "a");
  dispatch_.key(a);
  // Without a sink, a commit reaches the toolkit as a down and an up of Key::character that both
  // carry the text.
  dispatch_.commitText("é");
  dispatch_.composition({"ka", 2});  // no composing for the toolkit
  dispatch_.setSink(&sink_);
  EXPECT_TRUE(dispatch_.claimed());
  dispatch_.key(a);
  dispatch_.commitText("é");
  dispatch_.composition({"ka", 2});
  // An empty composition is still delivered to the sink, unlike an empty commit.
  dispatch_.composition({"", 0});
  dispatch_.setSink(nullptr);
  EXPECT_FALSE(dispatch_.claimed());
  // The sink saw this key go down, yet the release goes to whoever has the keyboard now.
  dispatch_.key(key(KeyEventType::up, Key::character, 0, "a"));
  const std::vector<std::string> want = {
      "toolkit key 0/12/0/a", "toolkit key 0/12/0/é", "toolkit key 2/12/0/é",
      "sink key 0/12/0/a",    "sink text é",          "sink composition ka@2",
      "sink composition @0",  "toolkit key 2/12/0/a",
  };
  EXPECT_EQ(log_.lines, want);
}

TEST_F(Dispatch, AltLeftIsABackRequestWhoeverHasTheKeyboard) {
  const auto altLeft = key(KeyEventType::down, Key::left, ui::kAltModifier);
  dispatch_.key(altLeft);
  dispatch_.setSink(&sink_);
  dispatch_.key(altLeft);
  // Without Alt the same key is ordinary input and goes to the sink.
  dispatch_.key(key(KeyEventType::down, Key::left));
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"back", "back", "sink key 0/6/0/"}));
}

TEST_F(Dispatch, WhileTheClaimantsViewIsCoveredTheToolkitKeepsTheKeyboard) {
  dispatch_.setSink(&sink_);
  // Covering suspends the claim without dropping it: the sink gets keys again at the end with no
  // second setSink.
  dispatch_.setSinkView(SinkView::covered);
  EXPECT_FALSE(dispatch_.claimed());
  dispatch_.key(key(KeyEventType::down, Key::enter));
  dispatch_.commitText("x");
  dispatch_.composition({"ka", 2});
  dispatch_.key(key(KeyEventType::down, Key::left, ui::kAltModifier));
  dispatch_.setSinkView(SinkView::shown);  // the overlay went: the claim holds again
  EXPECT_TRUE(dispatch_.claimed());
  dispatch_.key(key(KeyEventType::down, Key::enter));
  const std::vector<std::string> want = {"toolkit key 0/2/0/", "toolkit key 0/12/0/x",
                                         "toolkit key 2/12/0/x", "back", "sink key 0/2/0/"};
  EXPECT_EQ(log_.lines, want);
}

// A window filling the monitor for a page takes Escape, down to its release, from whoever has
// the keyboard; otherwise Escape is everyone's key.
TEST_F(Dispatch, EscapeGoesFirstToItsHandlerWhichMayTakeItWithItsRelease) {
  bool filled = true;
  int taken = 0;
  dispatch_.setEscapeHandler([&] {
    if (!filled) return false;
    filled = false;
    ++taken;
    return true;
  });
  dispatch_.setSink(&sink_);
  dispatch_.key(key(KeyEventType::down, Key::escape));
  // The handler would decline by now, since filled is false. The repeat and the release are still
  // swallowed because they belong to the press it took.
  dispatch_.key(key(KeyEventType::repeat, Key::escape));
  dispatch_.key(key(KeyEventType::up, Key::escape));
  EXPECT_EQ(taken, 1);
  EXPECT_TRUE(log_.lines.empty()) << "neither the sink nor the toolkit saw it";
  // A new press asks the handler again; it declines, so the sink gets both the press and its
  // release.
  dispatch_.key(key(KeyEventType::down, Key::escape));
  dispatch_.key(key(KeyEventType::up, Key::escape));
  dispatch_.setSink(nullptr);
  filled = true;
  dispatch_.key(key(KeyEventType::down, Key::escape));
  dispatch_.key(key(KeyEventType::up, Key::escape));
  // The release before this ended the swallowing, so with the handler declining this press reaches
  // the toolkit.
  dispatch_.key(key(KeyEventType::down, Key::escape));
  EXPECT_EQ(taken, 2);
  EXPECT_EQ(log_.lines,
            (std::vector<std::string>{"sink key 0/4/0/", "sink key 2/4/0/", "toolkit key 0/4/0/"}));
}

TEST_F(Dispatch, EmptyCommitsAreNothing) {
  dispatch_.commitText("");
  dispatch_.setSink(&sink_);
  dispatch_.commitText("");
  EXPECT_TRUE(log_.lines.empty());
}

TEST(DispatchWithoutClient, DeliversNothing) {
  Log log;
  Sink sink{log};
  KeyboardDispatch dispatch;
  dispatch.key(key(KeyEventType::down, Key::left, ui::kAltModifier));
  dispatch.commitText("a");
  // Even a sink gets nothing as long as no client is set.
  dispatch.setSink(&sink);
  dispatch.key(key(KeyEventType::down, Key::tab));
  EXPECT_TRUE(log.lines.empty());
}

}  // namespace
}  // namespace qv::desktop
