// The contract between the plugins and the shell: every event a plugin can encode reaches the
// controller's streams as what it meant, and every command the controller sends decodes on
// the plugins' side to what the shell asked for. Both plugins encode and decode with the
// protocol library only, so this holds for each of them.

#include <gtest/gtest.h>

#include "protocol/channel_names.h"
#include "protocol/commands.h"
#include "protocol/events.h"
#include "webview_fixture.h"

namespace qv::shell::test {
namespace {

using protocol::Event;

// Encodes an event as a plugin would, delivers the raw bytes on the events channel of instance 7
// and compares the line that the log writes for the stream it came out of.
TEST_F(WebviewTest, EveryEventAPluginEncodesReachesItsStreamAsItWasMeant) {
  initialize(7);
  EventLog log(*controller);
  // Most lines repeat the payload, but two show a conversion on the way. The cursor name "pointer"
  // is not in the cursor table and arrives as basic, and the web message is parsed as JSON, so
  // {"a":[1]} is printed again with a space after the colon.
  const std::vector<std::pair<Event, std::string>> cases = {
      {protocol::UrlChanged{"https://quorvane.example/a"}, "url https://quorvane.example/a"},
      {protocol::LoadError{WebErrorStatus::hostNameNotResolved},
       "onLoadError WebErrorStatus.hostNameNotResolved"},
      {protocol::LoadingStateChanged{LoadingState::loading}, "loadingState LoadingState.loading"},
      {protocol::LoadingStateChanged{LoadingState::navigationCompleted},
       "loadingState LoadingState.navigationCompleted"},
      {protocol::WebviewDownloadEvent{WebviewDownloadEventKind::started, "https://q/f", "/d/f", 0,
                                      9},
       "downloadEvent WebviewDownloadEventKind.started https://q/f /d/f 0/9"},
      {protocol::WebviewDownloadEvent{WebviewDownloadEventKind::inProgress, "https://q/f", "/d/f",
                                      4, 9},
       "downloadEvent WebviewDownloadEventKind.inProgress https://q/f /d/f 4/9"},
      {protocol::WebviewDownloadEvent{WebviewDownloadEventKind::completed, "https://q/f", "/d/f", 9,
                                      9},
       "downloadEvent WebviewDownloadEventKind.completed https://q/f /d/f 9/9"},
      {protocol::HistoryChanged{true, false}, "historyChanged back=true forward=false"},
      {protocol::SecurityStateChanged{"secure"}, "securityStateChanged secure"},
      {protocol::TitleChanged{"Quorvane"}, "titleChanged Quorvane"},
      {protocol::CursorChanged{"text"}, "cursor text"},
      {protocol::CursorChanged{"pointer"}, "cursor basic"},
      {protocol::WebMessageReceived{R"({"a":[1]})"}, R"(webMessageReceived {"a": [1]})"},
      {protocol::FullScreenChanged{protocol::FullScreen::entered},
       "containsFullScreenElementChanged true"},
      {protocol::FocusChanged{protocol::Focus::gained}, "onFocusChanged true"},
      {protocol::FocusChanged{protocol::Focus::lost}, "onFocusChanged false"},
  };
  // The loop must run before the log is read, as delivery is asynchronous. Comparing with a vector
  // of exactly one line also catches an event that shows up on a second stream or twice on its
  // own.
  for (const auto& [event, line] : cases) {
    plugin.sendRawEvent(7, protocol::encodeEvent(event));
    loop.runUntilIdle();
    EXPECT_EQ(log.take(), std::vector<std::string>{line}) << protocol::typeOf(event);
  }
  EXPECT_TRUE(unhandled.texts().empty());
}

// Runs the opposite direction: a controller call is recorded by the fake plugin, and the protocol
// library decodes the recorded method and arguments into a command that is compared as a value.
TEST_F(WebviewTest, EveryCommandTheControllerSendsDecodesToWhatTheShellAskedFor) {
  initialize(7);
  using namespace protocol::command;
  // The calls are wrapped in functions so that nothing is sent while the table is built; each
  // message then falls between clearReceived() and the check of its own row.
  const std::vector<std::pair<std::function<runtime::Pending<void>()>, protocol::InstanceCommand>>
      cases = {
          {[&] { return controller->loadUrl("https://quorvane.example/"); },
           LoadUrl{"https://quorvane.example/"}},
          {[&] { return controller->setBackgroundColor(graphics::Color{0xFF102030}); },
           SetBackgroundColor{0xFF102030}},
          {[&] { return controller->setDefaultContextMenusEnabled(false); },
           SetContextMenus{protocol::ContextMenus::hidden}},
          {[&] { return controller->setPopupWindowPolicy(1); }, SetPopupPolicy{1}},
          {[&] { return controller->setPopupWindowPolicy(9); }, SetPopupPolicy{9}},
          {[&] { return controller->goBack(); }, GoBack{}},
          {[&] {
             return controller->setSize({640, 480}, 1.5);
           },
           SetSize{640, 480, 1.5}},
          {[&] {
             return controller->_setCursorPos({10.5, -2});
           },
           SetCursorPos{10.5, -2}},
          {[&] { return controller->_setPointerButtonState(PointerButton::secondary, true); },
           SetPointerButton{PointerButton::secondary, protocol::ButtonState::down}},
          {[&] {
             // The controller takes the kind first and the position as a pair, whereas the command
             // starts with the 3 and holds the position as two separate numbers, 1 and 2.
             return controller->_setPointerUpdate(WebviewPointerEventKind::up, 3, {1, 2}, 4, 0.5);
           },
           SetPointerUpdate{3, WebviewPointerEventKind::up, 1, 2, 4, 0.5}},
          {[&] { return controller->_setScrollDelta(0, -100); }, SetScrollDelta{0, -100}},
      };
  for (const auto& [send, expected] : cases) {
    plugin.clearReceived();
    auto done = send();
    loop.runUntilIdle();
    // Has to be an assertion that ends the test, because the next line reads element 0.
    ASSERT_EQ(plugin.received().size(), 1u) << protocol::methodOf(expected);
    const qv::testing::ReceivedCall& call = plugin.received()[0];
    EXPECT_EQ(call.channel, protocol::instanceChannelName(7));
    EXPECT_EQ(protocol::decodeInstanceCommand(channels::MethodCall{call.method, call.arguments}),
              expected);
  }
  plugin.clearReceived();
  // These two stand outside the table. The script call returns a value instead of Pending<void>,
  // and dispose() ends the controller's use, so it has to come last.
  auto script = controller->addScriptToExecuteOnDocumentCreated("window.x = 1;");
  auto disposed = controller->dispose();
  loop.runUntilIdle();
  std::vector<protocol::InstanceCommand> instance;
  std::vector<protocol::GlobalCommand> global;
  // Both messages land in one list, so they are sorted by channel before decoding, as instance and
  // global commands have different decoders.
  for (const qv::testing::ReceivedCall& call : plugin.received()) {
    const channels::MethodCall m{call.method, call.arguments};
    if (call.channel == protocol::kGlobalChannel) {
      global.push_back(protocol::decodeGlobalCommand(m));
    } else if (call.channel == protocol::instanceChannelName(7)) {
      instance.push_back(protocol::decodeInstanceCommand(m));
    }
  }
  EXPECT_EQ(instance, std::vector<protocol::InstanceCommand>{AddScript{"window.x = 1;"}});
  // The global channel name carries no instance, so the texture id 7 travels as the argument.
  EXPECT_EQ(global, std::vector<protocol::GlobalCommand>{Dispose{7}});
}

}  // namespace
}  // namespace qv::shell::test
