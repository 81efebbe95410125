// Input, keyboard focus, the window's state and frames, against a scripted engine.

#include <limits>

#include "protocol_fixture.h"

namespace qv::browser_plugin {
namespace {

TEST_F(ProtocolTest, ScreencastFramesAreAcknowledgedAndDecodedIntoTheTexture) {
  start();
  // The two clock readings enclose page(), where the message is delivered. Waiting for the decoded
  // frame happens after the second one, so a time taken at the end of decoding could fall outside.
  auto before = runtime::Clock::now();
  page("Page.screencastFrame", {{"data", jpegBase64(16, 8)},
                                {"sessionId", 5},
                                {"metadata", {{"deviceWidth", 16}, {"deviceHeight", 8}}}});
  auto delivered = runtime::Clock::now();
  auto acks = engine_.sent("Page.screencastFrameAck");
  ASSERT_EQ(acks.size(), 1u);
  // This sessionId is the number from the frame's own message and has nothing to do with the
  // page's session S1.
  EXPECT_EQ(acks[0].params["sessionId"], 5);
  // The acknowledgement above is already there, while the decoded frame may need more turns of the
  // loop.
  ASSERT_TRUE(pumpUntil(loop_, [&] { return !sink_.frames().empty(); }));
  host::Frame frame = sink_.last();
  EXPECT_EQ(frame.width, 16);
  EXPECT_EQ(frame.height, 8);
  // 16 pixels of 4 bytes each.
  EXPECT_EQ(frame.stride, 64);
  // JPEG loses some precision, so the colours are checked against bounds rather than for exactly
  // 255 and 0.
  EXPECT_GT(frame.pixels[2], 240);  // red, in BGRX
  EXPECT_LT(frame.pixels[0], 15);
  EXPECT_EQ(frame.pixels[3], 0xff);
  // The frame tells when its message came off the connection, not when it was decoded.
  EXPECT_GE(frame.times.arrived, before);
  EXPECT_LE(frame.times.arrived, delivered);
}

TEST_F(ProtocolTest, BadFramesAreAcknowledgedAndDroppedAndTheNextOneShows) {
  start();
  const json size = {{"deviceWidth", 16}, {"deviceHeight", 8}};
  // In order: text that does not decode, a JPEG that ends right after its first bytes, a picture
  // 32 wide for a page said to be 16 wide, and a good picture without the page's size.
  const json bad[] = {
      {{"data", "not base64!"}, {"sessionId", 1}, {"metadata", size}},
      {{"data", encodeBase64({0xff, 0xd8, 0xff, 0x00})}, {"sessionId", 2}, {"metadata", size}},
      {{"data", jpegBase64(32, 8)}, {"sessionId", 3}, {"metadata", size}},
      {{"data", jpegBase64(16, 8)}, {"sessionId", 4}},
  };
  ::testing::internal::CaptureStderr();
  for (const json& params : bad) page("Page.screencastFrame", params);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(engine_.sent("Page.screencastFrameAck").size(), 4u);  // the engine never stalls
  // Only the fourth frame lacks its metadata, so this message must come from that one.
  EXPECT_NE(said.find("gives no page size"), std::string::npos) << said;

  page("Page.screencastFrame", {{"data", jpegBase64(16, 8)}, {"sessionId", 5}, {"metadata", size}});
  ASSERT_TRUE(pumpUntil(loop_, [&] { return !sink_.frames().empty(); }));
  // Decoded in order, newest first: none of the bad ones was published before the good one.
  ASSERT_EQ(sink_.frames().size(), 1u);
  EXPECT_EQ(sink_.last().width, 16);
}

TEST_F(ProtocolTest, CommandsBecomeEngineInput) {
  start();
  // As 32 bits, -1 is 0xffffffff: alpha, red, green and blue are all 255, and alpha is sent as a
  // fraction, 1.0.
  command("setBackgroundColor", Value(std::int64_t{-1}));
  EXPECT_EQ(engine_.sent("Emulation.setDefaultBackgroundColorOverride").back().params["color"],
            json({{"r", 255}, {"g", 255}, {"b", 255}, {"a", 1.0}}));
  // The top byte is alpha, then come red, green and blue: 0x40 becomes 64/255, about 0.25, and red
  // is 0x10.
  command("setBackgroundColor", Value(std::int64_t{0x40102030}));
  json half = engine_.sent("Emulation.setDefaultBackgroundColorOverride").back().params["color"];
  EXPECT_EQ(half["r"], 0x10);
  EXPECT_NEAR(half["a"].get<double>(), 0x40 / 255.0, 1e-9);

  command("setCursorPos", Value::list({10.0, 20.0}));
  // The scroll command carries no position, so the wheel event takes the one from setCursorPos.
  // The sign turns round: -100 goes out as 100.
  command("setScrollDelta", Value::list({-0.0, -100.0}));
  json wheel = engine_.sent("Input.dispatchMouseEvent").back().params;
  EXPECT_EQ(wheel["type"], "mouseWheel");
  EXPECT_EQ(wheel["deltaY"], 100.0);
  EXPECT_EQ(wheel["x"], 10.0);

  // Two quick presses make a double click.
  for (int i = 0; i < 2; ++i) {
    // The test does not advance the loop's clock between the presses, so the second one falls
    // within the double click time.
    command("setPointerButton", Value::map({{"button", 1}, {"isDown", true}}));
    command("setPointerButton", Value::map({{"button", 1}, {"isDown", false}}));
  }
  std::vector<std::pair<std::string, int>> clicks;
  for (const auto& s : engine_.sent("Input.dispatchMouseEvent")) {
    // Moves and wheel turns go out by the same engine method, so they are left out before the
    // presses are compared.
    if (s.params["type"] != "mouseMoved" && s.params["type"] != "mouseWheel") {
      clicks.emplace_back(s.params["type"], s.params["clickCount"]);
    }
  }
  EXPECT_EQ(
      clicks,
      (std::vector<std::pair<std::string, int>>{
          {"mousePressed", 1}, {"mouseReleased", 1}, {"mousePressed", 2}, {"mouseReleased", 2}}));
  // After a second's pause, the press of another button counts as a first click again.
  loop_.advance(std::chrono::seconds(1));
  command("setPointerButton", Value::map({{"button", 2}, {"isDown", true}}));
  json right = engine_.sent("Input.dispatchMouseEvent").back().params;
  EXPECT_EQ(right["button"], "right");
  EXPECT_EQ(right["clickCount"], 1);
  EXPECT_EQ(right["buttons"], 2);

  // The list starts with the pointer's id, the kind of change and the position; the last number
  // becomes the force. Kinds 1, 5 and 4 come out as touchStart, touchMove and touchEnd.
  command("setPointerUpdate", Value::list({3, 1, 10.5, 20.0, 4.0, 0.5}));
  command("setPointerUpdate", Value::list({3, 5, 11.0, 21.0, 4.0, 0.5}));
  command("setPointerUpdate", Value::list({3, 4, 11.0, 21.0, 4.0, 0.5}));
  auto touches = engine_.sent("Input.dispatchTouchEvent");
  ASSERT_EQ(touches.size(), 3u);
  EXPECT_EQ(touches[0].params["type"], "touchStart");
  EXPECT_EQ(touches[0].params["touchPoints"][0]["id"], 3);
  EXPECT_EQ(touches[0].params["touchPoints"][0]["force"], 0.5);
  EXPECT_EQ(touches[1].params["type"], "touchMove");
  EXPECT_EQ(touches[2].params["type"], "touchEnd");
  // The points are those still touching, so lifting the one finger leaves the list empty.
  EXPECT_TRUE(touches[2].params["touchPoints"].empty());

  command("setSize", Value::list({640.0, 480.0, 1.0}));
  json size = engine_.sent("Browser.setContentsSize").back().params;
  // The whole object is compared, so the third number of setSize must not turn up in it.
  EXPECT_EQ(size, json({{"windowId", 7}, {"width", 640}, {"height", 480}}));

  auto id = command("addScriptToExecuteOnDocumentCreated", "window.x = 1;");
  ASSERT_TRUE(pumpUntil(loop_, [&] { return id.isComplete(); }));
  // The plugin's own identifier, kept over a restart of the engine.
  EXPECT_EQ(id.peek(), Value("1"));
  EXPECT_EQ(engine_.sent("Page.addScriptToEvaluateOnNewDocument").back().params["runImmediately"],
            true);

  // Going back is sent as a jump to an entry of the page's history, named by its id.
  command("goBack");
  EXPECT_EQ(engine_.sent("Page.navigateToHistoryEntry").back().params["entryId"], 1);
}

TEST_F(ProtocolTest, ANewPageHasTheKeyboardReclaimGivesItBackAndAPressTakesItAgain) {
  start();  // the focus went out before the shell listened: it hears it when it does
  EXPECT_EQ(route_.log, std::vector<std::string>({"claim"}));
  EXPECT_EQ(log_.valuesOf("focus"), std::vector<Value>({true}));
  // Keys and composed text reach the plugin through the sink it gave the route when it claimed the
  // keyboard.
  route_.sink()->key({ui::KeyEventType::down, ui::Key::enter, 0, ""});
  route_.sink()->composition({"ni", 2});
  route_.sink()->commitText("你");
  route_.sink()->composition({"", 0});  // after a commit: nothing to cancel
  auto keys = engine_.sent("Input.dispatchKeyEvent");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].params["type"], "keyDown");
  // Enter came with empty text, so the plugin itself adds the carriage return.
  EXPECT_EQ(keys[0].params["text"], "\r");
  // One message for two composition calls: "ni" was sent, the empty one after the commit was not.
  EXPECT_EQ(engine_.sent("Input.imeSetComposition").size(), 1u);
  EXPECT_EQ(engine_.sent("Input.insertText")[0].params["text"], "你");

  // The shell takes the keyboard back by a command on the global channel, without naming an
  // instance.
  global("reclaimFocus");
  EXPECT_EQ(route_.log, std::vector<std::string>({"claim", "release"}));
  EXPECT_EQ(log_.valuesOf("focus"), std::vector<Value>({true, false}));
  EXPECT_EQ(engine_.sent("Runtime.evaluate").size(), 1u);
  // The first press claims the keyboard again; the second finds it already held and adds nothing
  // to either log.
  command("setPointerButton", Value::map({{"button", 1}, {"isDown", true}}));
  command("setPointerButton", Value::map({{"button", 1}, {"isDown", true}}));  // kept, not again
  EXPECT_EQ(route_.log, std::vector<std::string>({"claim", "release", "claim"}));
  EXPECT_EQ(log_.valuesOf("focus"), std::vector<Value>({true, false, true}));
}

TEST_F(ProtocolTest, PointerInputCarriesTheModifiersHeldInTheWindow) {
  start();
  struct Row {
    int held;  // ui bits
    const char* command;
    Value args;
    int want;  // the engine's bits
  };
  // The engine's bits are Alt 1, Control 2, Meta 4 and Shift 8, so the last row wants 1 + 2 + 4 =
  // 7. The third row wants 0 right after two rows with Shift, which shows that nothing is carried
  // over from an earlier command.
  const Row rows[] = {
      {ui::kShiftModifier, "setPointerButton", Value::map({{"button", 1}, {"isDown", true}}), 8},
      {ui::kShiftModifier, "setCursorPos", Value::list({5.0, 6.0}), 8},
      {0, "setPointerButton", Value::map({{"button", 1}, {"isDown", false}}), 0},
      {ui::kControlModifier, "setScrollDelta", Value::list({0.0, 120.0}), 2},
      {ui::kControlModifier | ui::kAltModifier | ui::kMetaModifier, "setCursorPos",
       Value::list({1.0, 1.0}), 7},
  };
  for (const Row& row : rows) {
    // Set before the command runs, since the plugin asks the route for the held keys while
    // handling it.
    route_.modifiers = row.held;
    command(row.command, row.args);
    EXPECT_EQ(engine_.sent("Input.dispatchMouseEvent").back().params["modifiers"], row.want)
        << row.command;
  }
  route_.modifiers = ui::kShiftModifier;
  command("setPointerUpdate", Value::list({3, 1, 10.5, 20.0, 4.0, 0.5}));
  EXPECT_EQ(engine_.sent("Input.dispatchTouchEvent").back().params["modifiers"], 8);
}

TEST_F(ProtocolTest, ThePointerLeavingTheWindowLeavesThePageUnlessItDrags) {
  start();
  command("setCursorPos", Value::list({5.0, 6.0}));
  // The count from before lets the test see just what the leaving pointer adds.
  const auto movesBefore = engine_.sent("Input.dispatchMouseEvent").size();
  plugin_->pointerLeft();
  auto moves = engine_.sent("Input.dispatchMouseEvent");
  ASSERT_EQ(moves.size(), movesBefore + 1);
  EXPECT_EQ(moves.back().params["type"], "mouseMoved");
  // A point left of and above the page lies outside every element, so the page sees the pointer
  // go.
  EXPECT_LT(moves.back().params["x"].get<double>(), 0);
  EXPECT_LT(moves.back().params["y"].get<double>(), 0);

  command("setCursorPos", Value::list({5.0, 6.0}));
  command("setPointerButton", Value::map({{"button", 1}, {"isDown", true}}));
  // With the button held nothing may be added: a move to the outside point would pull whatever is
  // being dragged there.
  const auto whileDragging = engine_.sent("Input.dispatchMouseEvent").size();
  plugin_->pointerLeft();
  EXPECT_EQ(engine_.sent("Input.dispatchMouseEvent").size(), whileDragging);
}

TEST_F(ProtocolTest, AMinimisedWindowHidesThePageAndStopsItsFrames) {
  start();
  auto count = [&](const char* method) { return engine_.sent(method).size(); };
  // start() has already begun a screencast, so the check at the end compares with this count.
  const auto casts = count("Page.startScreencast");
  plugin_->setWindowShown(host::WindowShown::minimised);
  plugin_->setWindowShown(host::WindowShown::minimised);  // told once
  ASSERT_EQ(count("Browser.setWindowBounds"), 1u);
  EXPECT_EQ(engine_.sent("Browser.setWindowBounds")[0].params["bounds"]["windowState"],
            "minimized");
  EXPECT_EQ(count("Page.stopScreencast"), 1u);
  // Stopping the frames goes to the page's session, while the window's state is the browser's.
  EXPECT_EQ(engine_.sent("Page.stopScreencast")[0].sessionId, "S1");
  plugin_->setWindowShown(host::WindowShown::shown);
  ASSERT_EQ(count("Browser.setWindowBounds"), 2u);
  EXPECT_EQ(engine_.sent("Browser.setWindowBounds")[1].params["bounds"]["windowState"], "normal");
  EXPECT_EQ(count("Page.startScreencast"), casts + 1);
}

TEST_F(ProtocolTest, ABlurKeepsThePageVisibleBeforeItsWindowGoesDown) {
  start();
  // Everything logged from here on belongs to the blur.
  const auto before = engine_.log.size();
  plugin_->setWindowFocus(host::WindowFocus::unfocused);
  loop_.runUntilIdle();
  // What went to the engine since, as "method session detail".
  auto since = [&](std::size_t from) {
    std::vector<std::string> out;
    for (std::size_t i = from; i < engine_.log.size(); ++i) {
      const auto& s = engine_.log[i];
      std::string detail;
      // A message with neither field keeps an empty detail, so its text ends in a space. One
      // without a session has two spaces in a row, as in "Browser.setWindowBounds  minimized".
      if (s.params.contains("enabled")) detail = s.params["enabled"].dump();
      if (s.params.contains("bounds")) detail = s.params["bounds"]["windowState"];
      out.push_back(s.method + " " + s.sessionId + " " + detail);
    }
    return out;
  };
  // The order matters. The second session, KT1, must hold the focus before the page's own session
  // gives it up, and both must be done before the window is minimised, or the page would be hidden
  // for a moment.
  EXPECT_EQ(since(before), (std::vector<std::string>{
                               "Target.attachToTarget  ",
                               "Emulation.setFocusEmulationEnabled KT1 true",
                               "Emulation.setFocusEmulationEnabled S1 false",
                               "Browser.setWindowBounds  minimized",
                           }));
  EXPECT_TRUE(engine_.sent("Target.detachFromTarget").empty());  // the keeper is ours

  // Makes one change, lets the loop settle and returns just the messages that change caused.
  auto step = [&](auto change) {
    const auto from = engine_.log.size();
    change();
    loop_.runUntilIdle();
    return since(from);
  };
  // The focus coming back only restores the window. The keeper stays attached, so the next blur
  // needs a single message.
  EXPECT_EQ(step([&] { plugin_->setWindowFocus(host::WindowFocus::focused); }),
            (std::vector<std::string>{"Browser.setWindowBounds  normal"}));
  EXPECT_EQ(step([&] { plugin_->setWindowFocus(host::WindowFocus::unfocused); }),
            (std::vector<std::string>{"Browser.setWindowBounds  minimized"}));
  // Minimised, the keeper lets go so that the page hides; shown again, it holds first.
  EXPECT_EQ(step([&] { plugin_->setWindowShown(host::WindowShown::minimised); }),
            (std::vector<std::string>{"Emulation.setFocusEmulationEnabled KT1 false",
                                      "Page.stopScreencast S1 "}));
  // No window bounds go out, because the window still has no focus and the blur has already put it
  // down. The keeper takes hold before S1 lets go, as at the first blur.
  EXPECT_EQ(step([&] { plugin_->setWindowShown(host::WindowShown::shown); }),
            (std::vector<std::string>{"Emulation.setFocusEmulationEnabled KT1 true",
                                      "Emulation.setFocusEmulationEnabled S1 false",
                                      "Page.startScreencast S1 "}));
}

TEST_F(ProtocolTest, WithoutASecondSessionABlurLeavesThePageShownAndFocused) {
  // Has to be set before the plugin attaches its second session: the engine then never tells of
  // it, so there is no keeper.
  engine_.tellsAttachments = false;
  start();
  plugin_->setWindowFocus(host::WindowFocus::unfocused);
  loop_.runUntilIdle();
  EXPECT_EQ(engine_.sent("Target.attachToTarget").size(), 1u);
  // Without a keeper, minimising the engine's window would hide the page, so a blur leaves both
  // the window and the focus alone.
  EXPECT_TRUE(engine_.sent("Browser.setWindowBounds").empty());
  EXPECT_TRUE(engine_.sent("Emulation.setFocusEmulationEnabled").empty());
  // Tried once only; minimising still works.
  plugin_->setWindowFocus(host::WindowFocus::focused);
  plugin_->setWindowFocus(host::WindowFocus::unfocused);
  plugin_->setWindowShown(host::WindowShown::minimised);
  loop_.runUntilIdle();
  // Still one attempt after a second blur, and the one change of the window's bounds comes from
  // minimising.
  EXPECT_EQ(engine_.sent("Target.attachToTarget").size(), 1u);
  ASSERT_EQ(engine_.sent("Browser.setWindowBounds").size(), 1u);
  EXPECT_EQ(engine_.sent("Browser.setWindowBounds")[0].params["bounds"]["windowState"],
            "minimized");
}

using host::DragStep;
using host::DropAnswer;
using host::FileDrag;

// The type, place and files of each drag event the page was sent, from `from` on.
std::vector<std::string> dragEvents(const FakeEngine& engine, std::size_t from = 0) {
  std::vector<std::string> out;
  const auto sent = engine.sent("Input.dispatchDragEvent");
  // The index counts drag events, not all messages, so callers pass a count of earlier drag
  // events.
  for (std::size_t i = from; i < sent.size(); ++i) {
    const json& p = sent[i].params;
    // The coordinates are doubles, so 10 is written as 10.0 in the expected texts.
    std::string text = p["type"].get<std::string>() + " " + p["x"].dump() + "," + p["y"].dump();
    // Moves carry no files, so their texts end after the position.
    if (p["data"].contains("files")) text += " " + p["data"]["files"].dump();
    out.push_back(text);
  }
  return out;
}

TEST_F(ProtocolTest, FilesDraggedOverThePageBecomeTheEnginesDragEvents) {
  start();
  const std::vector<std::string> files{"/home/u/a.txt", "/home/u/b c.png"};
  // Written by the same dump() as in dragEvents, so quoting and spacing agree.
  const std::string listed = json(files).dump();
  struct Step {
    DragStep step;
    graphics::Offset at;
  };
  struct Case {
    const char* why;
    std::vector<Step> steps;
    std::vector<std::string> sent;
  };
  // The cases run one after another on the same page, so each must end its drag with a drop or a
  // leave. Otherwise the next case's first event would come out as a dragOver instead of a
  // dragEnter.
  const Case cases[] = {
      {"entered, moved and dropped",
       {{DragStep::enter, {10, 20}}, {DragStep::over, {30.5, 40}}, {DragStep::drop, {30.5, 40}}},
       {"dragEnter 10.0,20.0 " + listed, "dragOver 30.5,40.0", "drop 30.5,40.0 " + listed}},
      {"left: moved off the page, then ended",
       {{DragStep::enter, {10, 20}}, {DragStep::leave, {}}},
       {"dragEnter 10.0,20.0 " + listed, "dragOver -1.0,-1.0", "dragCancel -1.0,-1.0"}},
      {"a first move enters",
       {{DragStep::over, {1, 2}}, {DragStep::over, {3, 4}}, {DragStep::leave, {}}},
       {"dragEnter 1.0,2.0 " + listed, "dragOver 3.0,4.0", "dragOver -1.0,-1.0",
        "dragCancel -1.0,-1.0"}},
      {"a drop with nothing before it enters first",
       {{DragStep::drop, {5, 6}}},
       {"dragEnter 5.0,6.0 " + listed, "drop 5.0,6.0 " + listed}},
      {"after a drop the next drag enters anew",
       {{DragStep::enter, {1, 1}},
        {DragStep::drop, {1, 1}},
        {DragStep::leave, {}},
        {DragStep::enter, {2, 2}},
        {DragStep::drop, {2, 2}}},
       {"dragEnter 1.0,1.0 " + listed, "drop 1.0,1.0 " + listed, "dragEnter 2.0,2.0 " + listed,
        "drop 2.0,2.0 " + listed}},
      {"a leave with no drag in the page", {{DragStep::leave, {}}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::size_t before = engine_.sent("Input.dispatchDragEvent").size();
    for (const Step& step : c.steps) {
      // A leave comes without paths and is still accepted, even when no drag is in the page.
      const auto paths = step.step == DragStep::leave ? std::vector<std::string>{} : files;
      EXPECT_EQ(plugin_->fileDrag(texture_, {step.step, step.at, paths}), DropAnswer::accepted);
      loop_.runUntilIdle();  // the engine answers each
    }
    EXPECT_EQ(dragEvents(engine_, before), c.sent);
  }
  // Checked over the events of all the cases together, moves and cancels included.
  for (const auto& s : engine_.sent("Input.dispatchDragEvent")) {
    EXPECT_EQ(s.sessionId, "S1");
    EXPECT_EQ(s.params["data"]["items"], json::array());
    EXPECT_EQ(s.params["data"]["dragOperationsMask"], 1);  // copy
  }
  // What the page lets through opens nothing: the guard is in the plugin's world of its
  // documents.
  bool guarded = false;
  // Source, session and world must match in one and the same script; other scripts the plugin adds
  // do not matter.
  for (const auto& s : engine_.sent("Page.addScriptToEvaluateOnNewDocument")) {
    guarded |= s.sessionId == "S1" && s.params["source"] == kDropGuardScript &&
               s.params["worldName"] == kPluginWorld;
  }
  EXPECT_TRUE(guarded);
  EXPECT_TRUE(unhandled_.texts().empty());
}

// The engine decides a drop from the page's answer to the move before it: a drop that
// overtakes that answer opens the files in tabs of the engine's own.
TEST_F(ProtocolTest, EachDragEventWaitsForTheEnginesAnswerToTheOneBefore) {
  start();
  // Drag events now stay unanswered until the test replies to or refuses them.
  engine_.silent.push_back("Input.dispatchDragEvent");
  const std::vector<std::string> files{"/a"};
  auto drag = [&](DragStep step, graphics::Offset at) {
    EXPECT_EQ(plugin_->fileDrag(texture_, {step, at, files}), DropAnswer::accepted);
    loop_.runUntilIdle();
  };
  auto answerLast = [&] {
    // One drag event is out at a time, so the last one sent is the one the plugin waits for.
    engine_.reply(engine_.sent("Input.dispatchDragEvent").back());
    loop_.runUntilIdle();
  };
  drag(DragStep::enter, {10, 20});
  // All of these have to wait behind the unanswered dragEnter, and so does the drop.
  for (double x : {11.0, 12.0, 13.0}) drag(DragStep::over, {x, 20});
  drag(DragStep::drop, {13, 20});
  EXPECT_EQ(dragEvents(engine_), std::vector<std::string>{"dragEnter 10.0,20.0 [\"/a\"]"});
  answerLast();
  // The moves meanwhile give way to the latest.
  EXPECT_EQ(dragEvents(engine_, 1), std::vector<std::string>{"dragOver 13.0,20.0"});
  // This answers the move, and only then may the drop go out.
  answerLast();
  EXPECT_EQ(dragEvents(engine_, 2), std::vector<std::string>{"drop 13.0,20.0 [\"/a\"]"});

  // A refused event holds up nothing after it.
  ::testing::internal::CaptureStderr();
  // The refused event is the drop. It ended the drag all the same, so the next move is sent as a
  // dragEnter.
  engine_.refuse(engine_.sent("Input.dispatchDragEvent").back(), "Internal error");
  loop_.runUntilIdle();
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Internal error"), std::string::npos);
  drag(DragStep::over, {5, 5});
  EXPECT_EQ(dragEvents(engine_, 3), std::vector<std::string>{"dragEnter 5.0,5.0 [\"/a\"]"});

  // Nor does an answer that never comes: the engine's time limit fails it.
  drag(DragStep::over, {6, 6});
  // The dragEnter at 5,5 is still unanswered, so both the move to 6,6 and the leave wait.
  drag(DragStep::leave, {});
  EXPECT_EQ(dragEvents(engine_, 4), std::vector<std::string>{});
  ::testing::internal::CaptureStderr();
  // Eleven seconds is longer than the plugin waits for an answer; the dragEnter fails and the
  // queue moves on.
  loop_.advance(std::chrono::seconds(11));
  loop_.runUntilIdle();
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("in time"), std::string::npos);
  // The move waiting gave way to the leave's own.
  EXPECT_EQ(dragEvents(engine_, 4), std::vector<std::string>{"dragOver -1.0,-1.0"});
  // A leave is two events, a move off the page and a cancel, and the cancel too waits for the
  // answer to the move.
  answerLast();
  EXPECT_EQ(dragEvents(engine_, 5), std::vector<std::string>{"dragCancel -1.0,-1.0"});
  EXPECT_TRUE(unhandled_.texts().empty());
}

TEST_F(ProtocolTest, DragsNoPageCanTakeAreRefusedAndSendNothing) {
  const FileDrag over{DragStep::over, {10, 20}, {"/home/u/a.txt"}};
  // Nothing is initialized yet, so no texture id can belong to a page.
  EXPECT_EQ(plugin_->fileDrag(1, over), DropAnswer::refused);  // no instance yet
  start();
  // Gives the page known edges for the cases below: 640 wide and 480 high.
  command("setSize", Value::list({640.0, 480.0, 1.0}));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* why;
    std::int64_t texture;
    FileDrag drag;
  };
  // The right edge is outside: x may reach just under 640, so a drop at 640 is refused, as is one
  // above the page at -0.5.
  const Case cases[] = {
      {"another texture", texture_ + 1, over},
      {"no files", texture_, {DragStep::over, {10, 20}, {}}},
      {"a drop of no files", texture_, {DragStep::drop, {10, 20}, {}}},
      {"a point that is not a number", texture_, {DragStep::drop, {nan, 20}, {"/a"}}},
      {"an endless point",
       texture_,
       {DragStep::enter, {10, std::numeric_limits<double>::infinity()}, {"/a"}}},
      {"right of the page", texture_, {DragStep::drop, {640, 20}, {"/a"}}},
      {"above the page", texture_, {DragStep::over, {10, -0.5}, {"/a"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plugin_->fileDrag(c.texture, c.drag), DropAnswer::refused) << c.why;
  }
  // Gives anything queued by mistake the chance to go out before the check that nothing did.
  loop_.runUntilIdle();
  EXPECT_TRUE(engine_.sent("Input.dispatchDragEvent").empty());

  // Off the page, a drag in it leaves it: a drop there would open the files instead.
  ASSERT_EQ(plugin_->fileDrag(texture_, over), DropAnswer::accepted);
  // At y 480 the point is just below the page. The drop is refused, yet the drag already in the
  // page still gets its move off and its cancel.
  EXPECT_EQ(plugin_->fileDrag(texture_, {DragStep::drop, {10, 480}, {"/a"}}), DropAnswer::refused);
  loop_.runUntilIdle();
  EXPECT_EQ(dragEvents(engine_),
            (std::vector<std::string>{"dragEnter 10.0,20.0 [\"/home/u/a.txt\"]",
                                      "dragOver -1.0,-1.0", "dragCancel -1.0,-1.0"}));

  // The engine goes with a drag in the page: nothing reaches the dead engine, and the page
  // made on the next one hears the drag from its start.
  ASSERT_EQ(plugin_->fileDrag(texture_, over), DropAnswer::accepted);
  // The connection ends while the page still has the drag from the line before.
  engine_.close();
  loop_.runUntilIdle();
  EXPECT_EQ(plugin_->fileDrag(texture_, over), DropAnswer::refused);
  // With a live page this leave would be accepted; without an engine it is refused too.
  EXPECT_EQ(plugin_->fileDrag(texture_, {DragStep::leave, {}, {}}), DropAnswer::refused);
  command("loadUrl", "https://a.test/");
  // Loading a page has connected to an engine a second time, with a new session for the page.
  ASSERT_EQ(engine_.connections, 2);
  const std::size_t before = engine_.sent("Input.dispatchDragEvent").size();
  EXPECT_EQ(plugin_->fileDrag(texture_, over), DropAnswer::accepted);
  loop_.runUntilIdle();
  // A dragEnter, not a dragOver, shows that the drag state of the lost page was not kept.
  ASSERT_EQ(dragEvents(engine_, before),
            std::vector<std::string>{"dragEnter 10.0,20.0 [\"/home/u/a.txt\"]"});
  EXPECT_EQ(engine_.sent("Input.dispatchDragEvent").back().sessionId, "S2");

  // A disposed instance: its texture may still be on screen for a frame.
  global("dispose", Value(texture_));
  // Counted after the dispose, so that events sent by the dispose itself would not disturb the
  // check.
  const std::size_t disposed = engine_.sent("Input.dispatchDragEvent").size();
  EXPECT_EQ(plugin_->fileDrag(texture_, {DragStep::drop, {10, 20}, {"/a"}}), DropAnswer::refused);
  EXPECT_EQ(plugin_->fileDrag(texture_, {DragStep::leave, {}, {}}), DropAnswer::refused);
  loop_.runUntilIdle();
  EXPECT_EQ(engine_.sent("Input.dispatchDragEvent").size(), disposed);
  EXPECT_TRUE(unhandled_.texts().empty());
}

}  // namespace
}  // namespace qv::browser_plugin
