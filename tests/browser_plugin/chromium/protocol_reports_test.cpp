// What a page reports (events, web messages, copies) and pastes into it, against a scripted engine.

#include "protocol_fixture.h"

namespace qv::browser_plugin {
namespace {

// Sends engine events into a running instance and checks where they come out: in the host's event
// log, on the desktop clipboard or in the window's full screen state. Many arrive through
// Runtime.bindingCalled, where __qvReport carries the plugin's own reports, told apart by their
// kind, and __qvPostMessage carries a page's message, passed on as its JSON text. Pasting runs the
// other way, from a key event and the desktop clipboard into a script for the page. Full screen
// goes both ways, since either the page or the window can end it.
TEST_F(ProtocolTest, EventsOfTheEngineBecomeEventsOfTheInstance) {
  start();
  struct Case {
    std::string method;
    json params;
    std::string type;
    Value value;
  };
  // Cursor reports hold the CSS value and are translated: pointer becomes click, and in a list
  // with an image the keyword at the end decides, so ew-resize gives resizeLeftRight.
  const std::vector<Case> cases = {
      {"Page.navigatedWithinDocument",
       {{"frameId", "T1"}, {"url", "https://a.test/#x"}},
       "urlChanged",
       "https://a.test/#x"},
      {"Security.visibleSecurityStateChanged",
       {{"visibleSecurityState", {{"securityState", "secure"}}}},
       "securityStateChanged",
       "secure"},
      {"Runtime.bindingCalled",
       {{"name", "__qvReport"}, {"payload", R"({"kind":"cursor","value":"pointer"})"}},
       "cursorChanged",
       "click"},
      {"Runtime.bindingCalled",
       {{"name", "__qvReport"},
        {"payload", R"({"kind":"cursor","value":"url(a.png) 2 2, ew-resize"})"}},
       "cursorChanged",
       "resizeLeftRight"},
      {"Runtime.bindingCalled",
       {{"name", "__qvReport"}, {"payload", R"({"kind":"title","value":"T2"})"}},
       "titleChanged",
       "T2"},
      {"Runtime.bindingCalled",
       {{"name", "__qvReport"}, {"payload", R"({"kind":"fullscreen","value":true})"}},
       "containsFullScreenElementChanged",
       true},
      {"Runtime.bindingCalled",
       {{"name", "__qvPostMessage"}, {"payload", R"({"a":[1,2]})"}},
       "webMessageReceived",
       R"({"a":[1,2]})"},
      {"Inspector.targetCrashed", json::object(), "onLoadError", 16},
  };
  for (const auto& c : cases) {
    // Starting the instance and the case before have logged events too; without clearing, the
    // first entry would not be this case's.
    log_.events.clear();
    page(c.method, c.params);
    ASSERT_FALSE(log_.events.empty()) << c.method;
    EXPECT_EQ(*log_.events[0].find("type"), Value(c.type)) << c.method;
    EXPECT_EQ(*log_.events[0].find("value"), c.value) << c.method;
  }
}

TEST_F(ProtocolTest, AWebMessageOverTheLimitIsAnErrorEventNamingItsSize) {
  start();
  // The two quotes count towards the size, hence the minus 2: the whole payload is exactly at the
  // limit of 1048576 bytes.
  const std::string atLimit = "\"" + std::string(protocol::kMaxWebMessageBytes - 2, 'a') + "\"";
  log_.events.clear();
  page("Runtime.bindingCalled", {{"name", "__qvPostMessage"}, {"payload", atLimit}});
  EXPECT_EQ(log_.valuesOf("webMessageReceived"), std::vector<Value>({Value(atLimit)}));
  EXPECT_TRUE(unhandled_.texts().empty());
  log_.events.clear();
  // A trailing space keeps the JSON valid, so the one extra byte is the only reason to refuse it.
  page("Runtime.bindingCalled", {{"name", "__qvPostMessage"}, {"payload", atLimit + " "}});
  EXPECT_TRUE(log_.events.empty());
  EXPECT_THAT(unhandled_.take(), ::testing::ElementsAre(::testing::HasSubstr(
                                     "a web message of 1048577 bytes; the limit is 1048576")));
  // Only the oversized message is lost; the next one is delivered as usual.
  page("Runtime.bindingCalled", {{"name", "__qvPostMessage"}, {"payload", "[1]"}});
  EXPECT_EQ(log_.valuesOf("webMessageReceived"), std::vector<Value>({Value("[1]")}));
}

TEST_F(ProtocolTest, CopiesInThePageReachTheDesktopClipboardWhole) {
  start();
  // The payload is a string holding JSON, as a page's binding call delivers it, so the report is
  // dumped before it goes into the event.
  auto copy = [&](const json& value) {
    page("Runtime.bindingCalled",
         {{"name", "__qvReport"},
          {"payload", json{{"kind", "clipboard"}, {"value", value}}.dump()}});
  };
  copy({{"text", "hi"}, {"html", "<b>hi</b>"}});
  copy({{"text", "plain"}});
  copy({{"text", std::string(kClipboardLimit + 1, 'x')}});  // refused, not cut short
  copy({{"text", 5}});
  copy("text");
  copy({{"text", ""}, {"html", ""}});  // nothing selected
  // Of the six copies only the first two are written. The others are over the limit, have a number
  // as text, are no object, or are empty.
  ASSERT_EQ(clipboard_.written.size(), 2u);
  EXPECT_EQ(clipboard_.written[0].text, "hi");
  EXPECT_EQ(clipboard_.written[0].html, "<b>hi</b>");
  EXPECT_EQ(clipboard_.written[1].text, "plain");
  EXPECT_EQ(clipboard_.written[1].html, "");
  // The watch is in the plugin's world of every document.
  bool watched = false;
  // Source and world must match on the same script, because the instance may add several.
  for (const auto& s : engine_.sent("Page.addScriptToEvaluateOnNewDocument")) {
    watched |= s.params["source"] == kClipboardScript && s.params["worldName"] == kPluginWorld;
  }
  EXPECT_TRUE(watched);
}

TEST_F(ProtocolTest, APasteTakesTheDesktopClipboardInsteadOfTheEngines) {
  start();
  ui::KeyEvent ctrlV{ui::KeyEventType::down, ui::Key::character, ui::kControlModifier, ""};
  ctrlV.character = "v";
  ctrlV.code = "KeyV";
  // The quotes in the text check its escaping: unescaped, they would end the string literal in the
  // paste script.
  clipboard_.held = {"from the \"desktop\"", "<b>bold</b>"};
  route_.sink()->key(ctrlV);
  auto keys = engine_.sent("Input.dispatchKeyEvent");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].params["key"], "v");                           // the page sees the key
  EXPECT_FALSE(keys[0].params.contains("windowsVirtualKeyCode"));  // the engine does not paste
  // The paste waits until the engine has handled the key, and every key before it.
  EXPECT_TRUE(engine_.sent("Runtime.evaluate").empty());
  loop_.runUntilIdle();
  auto pastes = engine_.sent("Runtime.evaluate");
  ASSERT_EQ(pastes.size(), 1u);
  const std::string script = pastes[0].params["expression"];
  EXPECT_NE(script.find(R"("from the \"desktop\"")"), std::string::npos);
  EXPECT_NE(script.find(R"("<b>bold</b>")"), std::string::npos);

  // One content is empty and the other is one byte over the limit.
  for (const auto& held : {host::ClipboardContent{},
                           host::ClipboardContent{std::string(kClipboardLimit + 1, 'x'), ""}}) {
    clipboard_.held = held;  // nothing to paste, or too much: the key goes as it is
    route_.sink()->key(ctrlV);
    // The key code 86, for V, is back, so the engine handles the key as a paste itself, and no
    // second paste script is run.
    EXPECT_EQ(engine_.sent("Input.dispatchKeyEvent").back().params["windowsVirtualKeyCode"], 86);
    EXPECT_EQ(engine_.sent("Runtime.evaluate").size(), 1u);
  }
}

}  // namespace
// A page's full screen fills the window; the window's Escape takes the page out of it.
TEST_F(ProtocolTest, APagesFullScreenFillsTheWindowUntilItLeavesOrEscapeIsPressed) {
  start();
  auto fullScreen = [&](bool on) {
    page("Runtime.bindingCalled", {{"name", "__qvReport"},
                                   {"payload", std::string(R"({"kind":"fullscreen","value":)") +
                                                   (on ? "true" : "false") + "}"}});
  };
  fullScreen(true);
  fullScreen(true);  // told once
  // The repeated report changes nothing, so the window hears of it once.
  EXPECT_EQ(fills_, std::vector<std::string>{"full screen"});
  fullScreen(false);
  EXPECT_EQ(fills_, (std::vector<std::string>{"full screen", "windowed"}));

  fullScreen(true);
  const auto evaluationsBefore = engine_.sent("Runtime.evaluate").size();
  plugin_->leaveFullScreen();
  // The window is given back at once, without waiting for the page to report that it has left full
  // screen.
  EXPECT_EQ(fills_.back(), "windowed");
  ASSERT_EQ(engine_.sent("Runtime.evaluate").size(), evaluationsBefore + 1);
  EXPECT_THAT(engine_.sent("Runtime.evaluate").back().params["expression"].get<std::string>(),
              ::testing::HasSubstr("exitFullscreen"));
  fullScreen(false);           // the page follows: nothing more for the window
  plugin_->leaveFullScreen();  // nobody in full screen: nothing
  // Two rounds of entering and leaving make four entries; neither the page's late report nor the
  // second call adds one.
  EXPECT_EQ(fills_.size(), 4u);
  EXPECT_EQ(engine_.sent("Runtime.evaluate").size(), evaluationsBefore + 1);

  // A page that goes while in full screen gives the window back.
  fullScreen(true);
  global("dispose", texture_);
  EXPECT_EQ(fills_, (std::vector<std::string>{"full screen", "windowed", "full screen", "windowed",
                                              "full screen", "windowed"}));
}

}  // namespace qv::browser_plugin
