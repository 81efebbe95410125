// With the real engine: start, load, events, frames, input, crashes, and the end of the
// engine's process group.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "browser_plugin/chromium/ax_tree.h"
#include "browser_plugin/chromium/chromium_browser_plugin.h"
#include "browser_plugin/chromium/engine_process.h"
#include "plugin_harness.h"
#include "support/unhandled_errors.h"

namespace qv::browser_plugin {
namespace {

using channels::Value;
using namespace testing;

// Live members of a process group, zombies left out.
int liveProcessesInGroup(pid_t group) {
  // Counts from the stat files under /proc, as the engine's helper processes are not children of
  // the test and cannot be waited for.
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string name = entry.path().filename().string();
    // Entries that are not all digits are not processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may end between the listing and this read. The text is then empty, no parenthesis
    // is found, and the entry is passed over.
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The second field is the command name in parentheses, which may itself hold spaces and
    // parentheses, so parsing starts after the last one. "12 (a) b) S 1 77" gives state S, parent
    // 1 and group 77.
    auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    char state;
    pid_t parent, pgrp;
    rest >> state >> parent >> pgrp;
    // A zombie has ended but keeps its entry until its parent collects it, so it would otherwise
    // count as running.
    if (pgrp == group && state != 'Z') ++count;
  }
  return count;
}

// The tests depend on this layout: with no margin the link fills the top 100 pixels and the field
// starts right below it, so a press at y 20 hits the link and one at y 150 the field. Each change
// of the field posts its whole value.
const char kPageHtml[] =
    "<title>First</title><body style='margin:0;background:rgb(255,0,0)'>"
    "<a id=link href='#next' style='display:block;height:100px'>next</a>"
    "<input id=field style='display:block;height:100px;width:300px'>"
    "<script>field.addEventListener('input',()=>qvHost.postMessage({typed:field.value}));"
    "</script></body>";

// Drives the plugin as the shell would: calls go out through the shell's side of the messenger,
// events come back into log_, and frames, clipboard writes, notices and keyboard claims land in
// recorders. Everything runs on the test's own thread, so nothing arrives unless the loop is
// turned, which await() and waitFor() do. A test calls start() before any command to the view.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from here with plugin_ still empty, so a derived SetUp must check for it
    // before it uses the plugin.
    if (::access(kEngineBinary, X_OK) != 0) GTEST_SKIP() << "no engine at " << kEngineBinary;
    // The process id keeps test programs that run at the same time out of each other's profile.
    profile_ =
        std::filesystem::temp_directory_path() / ("qv-engine-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(profile_);
    PluginOptions options;
    options.launch.profileDirectory = profile_.string();
    options.downloadDirectory = (profile_ / "downloads").string();
    options.clipboard = &clipboard_;
    options.prompts.downloads = &notices_;
    // Runs once for each engine started, so pids_ grows by one when a dead engine is replaced.
    // `launch` is copied as the lambda is made, so the profile directory must be set before this
    // point.
    options.connect = [this, launch = options.launch] {
      auto engine = EngineProcess::launch(launch);
      // Read before the engine is moved into watch(), which takes ownership of it.
      pids_.push_back(engine->processId());
      return watch(std::move(engine));
    };
    plugin_.emplace(messenger_.native(), sink_, route_, options);
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // page load can ask for it.
    std::ofstream(profile_ / "page.html") << kPageHtml;
    page_ = "file://" + (profile_ / "page.html").string();
  }

  void TearDown() override {
    // Destroying the plugin ends the engine, which would otherwise still be writing to the profile
    // while it is removed.
    plugin_.reset();
    // TearDown also runs after a skipped SetUp, when the path is empty; with an error code a
    // failed removal does not throw.
    std::error_code ignored;
    std::filesystem::remove_all(profile_, ignored);
  }

  // The connection a test sees: the engine's own unless it watches it.
  virtual std::unique_ptr<DevToolsTransport> watch(std::unique_ptr<DevToolsTransport> engine) {
    return engine;
  }

  Value global(const std::string& method, const Value& args = {}) {
    return await(
        channels::MethodChannel(messenger_.shell(), protocol::kGlobalChannel).invoke(method, args));
  }
  // The channel's name is made from texture_, so this reaches the view only once start() has
  // stored it.
  Value command(const std::string& method, const Value& args = {}) {
    return await(channels::MethodChannel(messenger_.shell(),
                                         ChromiumBrowserPlugin::instanceChannel(texture_))
                     .invoke(method, args));
  }
  // Turns the loop for up to 15 seconds until the reply is in. A timeout or an error reply is
  // recorded as a failure but does not end the test: the caller goes on with an empty value.
  Value await(runtime::Pending<Value> pending) {
    bool ok = pumpUntil(
        loop_, [&] { return pending.isComplete(); }, std::chrono::seconds(15));
    EXPECT_TRUE(ok) << "no reply";
    if (!ok) return {};
    if (pending.failed()) {
      ADD_FAILURE() << textForm(pending.error());
      return {};
    }
    return pending.peek();
  }

  // Creates a view and listens to its events. The ASSERT returns from this helper alone, so a test
  // goes on after a failed start with texture_ still 0.
  void start(int width = 640, int height = 480) {
    Value reply = global("initialize");
    ASSERT_TRUE(reply.isMap()) << toDebugString(reply);
    texture_ = reply.find("textureId")->asInt();
    subscription_ =
        channels::EventChannel(messenger_.shell(), ChromiumBrowserPlugin::eventsChannel(texture_))
            .listen([this](const Value& e) { log_.events.push_back(e); });
    // Lets the subscription take effect before the first command, so that no early event is
    // missed.
    loop_.runUntilIdle();
    // Width and height in logical pixels, then the device pixel ratio.
    command("setSize", Value::list({double(width), double(height), 1.0}));
  }

  // Turns the loop until `done` holds; false when the time runs out first. Conditions are checked
  // many times, so they should only look at what was recorded.
  bool waitFor(const std::function<bool()>& done, int seconds = 10) {
    return pumpUntil(loop_, done, std::chrono::seconds(seconds));
  }
  // Looks through all frames so far, not just the last. Once a size has been drawn this stays
  // true, so a test that wants a new frame of the same size must also compare the number of
  // frames.
  bool frameOf(int width, int height) {
    for (const auto& f : sink_.frames()) {
      if (f.id == texture_ && f.width == width && f.height == height) return true;
    }
    return false;
  }

  // Members are destroyed in reverse, so the loop, the messenger and the recorders outlive
  // plugin_, which was given them by reference or pointer.
  runtime::TestLoop loop_;
  qv::testing::UnhandledErrors unhandled_;
  channels::Messenger messenger_;
  RecordingSink sink_;
  RecordingClipboard clipboard_;
  RecordingNotices notices_;
  RecordingRoute route_;
  std::filesystem::path profile_;
  std::vector<pid_t> pids_;
  std::optional<ChromiumBrowserPlugin> plugin_;
  std::int64_t texture_ = 0;
  std::string page_;
  runtime::Subscription subscription_;
  EventLog log_;
};

TEST_F(EngineTest, VersionNamesTheInstalledEngine) {
  // Asked without start(): the version does not need a view.
  Value version = global("getWebViewVersion");
  ASSERT_TRUE(version.isString());
  // Compares the major version alone, so this number has to change along with the installed
  // engine.
  EXPECT_EQ(version.asString().substr(0, 4), "156.") << version.asString();
}

TEST_F(EngineTest, LoadsAPageReportsItAndDrawsItsFrames) {
  start();
  command("loadUrl", Value(page_));
  // State 2 is what these tests wait for as the end of a load; 1 comes before it.
  ASSERT_TRUE(waitFor([&] { return log_.has("loadingStateChanged", 2); }));
  EXPECT_TRUE(log_.has("loadingStateChanged", 1));
  EXPECT_TRUE(log_.has("urlChanged", Value(page_)));
  ASSERT_TRUE(waitFor([&] { return log_.has("titleChanged", "First"); }));
  // The page is red: B, G, R and an opaque alpha in memory.
  auto red = [&] {
    // Frames of another size or format may come first. They are turned down here, before the pixel
    // is indexed, and waitFor() tries again with a later frame.
    host::Frame frame = sink_.last();
    if (frame.width != 640 || frame.height != 480 ||
        frame.format != host::PixelFormat::bgraOpaque8888) {
      return false;
    }
    // Row 400, column 600, at four bytes a pixel. The stride is the length of a row in bytes and
    // may be more than 640 × 4. The point lies below the link and the field, where the page shows
    // its bare background.
    const std::uint8_t* px = frame.pixels.data() + frame.stride * 400 + 4 * 600;
    // The margin of 40 leaves room for small differences in colour between the page and the frame.
    return px[0] < 40 && px[1] < 40 && px[2] > 215 && px[3] == 0xff;
  };
  ASSERT_TRUE(waitFor(red)) << sink_.frames().size() << " frames";

  // The view grows: the next frames follow.
  command("setSize", Value::list({800.0, 500.0, 1.0}));
  EXPECT_TRUE(waitFor([&] { return frameOf(800, 500); }));

  // Same-document navigation, history and the cursor over the link.
  command("setCursorPos", Value::list({20.0, 20.0}));
  // Waiting for the link's cursor also shows that the position has reached the page before the
  // button goes down.
  EXPECT_TRUE(waitFor([&] { return log_.has("cursorChanged", "click"); }));
  // The button event has no position and acts where the cursor was last put. The click needs both
  // the press and the release.
  command("setPointerButton", Value::map({{"button", 1}, {"isDown", true}}));
  command("setPointerButton", Value::map({{"button", 1}, {"isDown", false}}));
  // The link leads to a fragment of the same page, so the address and the history change without a
  // new load.
  EXPECT_TRUE(waitFor([&] { return log_.has("urlChanged", page_ + "#next"); }));
  EXPECT_TRUE(waitFor([&] {
    return log_.has("historyChanged", Value::map({{"canGoBack", true}, {"canGoForward", false}}));
  }));
  EXPECT_TRUE(log_.has("focus", true));
  // The press claimed the keyboard exactly once; a second claim would make the list longer.
  EXPECT_EQ(route_.log, std::vector<std::string>({"claim"}));

  // Disposing the view must give back both things it held: its texture and the keyboard route.
  global("dispose", Value(texture_));
  EXPECT_EQ(sink_.unregistered(), std::vector<std::int64_t>({texture_}));
  EXPECT_EQ(route_.log, std::vector<std::string>({"claim", "release"}));

  ASSERT_EQ(pids_.size(), 1u);
  plugin_.reset();
  // There is no wait here: all processes of the group must be gone by the time the destructor
  // returns.
  EXPECT_EQ(liveProcessesInGroup(pids_[0]), 0);
}

// The engine makes a page with a blank first entry; going back to it would leave the user on a
// white page with no way home.
TEST_F(EngineTest, TheFirstPageLoadedIsTheFirstEntryOfTheHistory) {
  start();
  command("loadUrl", Value(page_));
  ASSERT_TRUE(waitFor([&] { return log_.has("loadingStateChanged", 2); }));
  const Value alone = Value::map({{"canGoBack", false}, {"canGoForward", false}});
  // The last report counts, since earlier ones may have told of another state while the page was
  // loading.
  EXPECT_TRUE(waitFor([&] {
    const auto told = log_.valuesOf("historyChanged");
    return !told.empty() && told.back() == alone;
  })) << toDebugString(Value(log_.valuesOf("historyChanged")));
  // Neither call may do anything. Nothing is checked right here, but a move would show up as an
  // extra address in the comparison at the end.
  command("goBack");
  command("goBack");
  const std::string second = "file://" + (profile_ / "second.html").string();
  std::ofstream(profile_ / "second.html") << "<title>Second</title>";
  command("loadUrl", Value(second));
  ASSERT_TRUE(waitFor([&] { return log_.has("titleChanged", "Second"); }));
  // An exact list: neither a blank first page nor a return to an earlier page may appear in it.
  EXPECT_EQ(log_.valuesOf("urlChanged"), (std::vector<Value>{Value(page_), Value(second)}));
}

TEST_F(EngineTest, FramesComeAtFullDeviceResolution) {
  start(320, 240);
  // Same logical size at ratio 2, so 320 by 240 becomes frames of 640 by 480.
  command("setSize", Value::list({320.0, 240.0, 2.0}));
  command("loadUrl", Value(page_));
  EXPECT_TRUE(waitFor([&] { return frameOf(640, 480); }));
}

TEST_F(EngineTest, TypedTextReachesTheFocusedField) {
  start();
  command("loadUrl", Value(page_));
  ASSERT_TRUE(waitFor([&] { return log_.has("loadingStateChanged", 2); }));
  // 150 lies in the field, which starts 100 pixels down.
  command("setCursorPos", Value::list({50.0, 150.0}));
  command("setPointerButton", Value::map({{"button", 1}, {"isDown", true}}));
  command("setPointerButton", Value::map({{"button", 1}, {"isDown", false}}));
  // The sink is there only after the page has claimed the keyboard, which follows the press at
  // some later turn of the loop.
  ASSERT_TRUE(waitFor([&] { return route_.sink() != nullptr; }));
  EXPECT_TRUE(waitFor([&] { return log_.has("cursorChanged", "text"); }));
  // These keys carry text but neither a character nor a physical code, so the text alone must be
  // enough to type.
  route_.sink()->key({ui::KeyEventType::down, ui::Key::character, 0, "h"});
  route_.sink()->key({ui::KeyEventType::up, ui::Key::character, 0, "h"});
  // Text that comes without a key, here with a two-byte character, must land after what was typed.
  route_.sink()->commitText("é!");
  // Messages are logged as JSON text, so an object the page posts is compared as a string, and a
  // posted string keeps its quotes.
  EXPECT_TRUE(waitFor([&] { return log_.has("webMessageReceived", Value("{\"typed\":\"hé!\"}")); }))
      << toDebugString(Value(log_.valuesOf("webMessageReceived")));

  global("reclaimFocus");
  EXPECT_TRUE(waitFor([&] { return log_.has("focus", false); }));
  // Giving up the focus must also withdraw the sink, or the desktop would go on sending keys to
  // the page.
  EXPECT_EQ(route_.sink(), nullptr);
}

// A key as the desktop gives it: the physical key and the character along with the text.
ui::KeyEvent keyOf(ui::KeyEventType type, ui::Key key, int modifiers, std::string text,
                   std::string character, std::string code) {
  // The constructor takes neither the character nor the code, so they are filled in afterwards.
  ui::KeyEvent k{type, key, modifiers, std::move(text)};
  k.character = std::move(character);
  k.code = std::move(code);
  return k;
}

// Sends the key and its release, with the same modifiers and text on both.
void press(host::KeyboardSink& sink, const ui::KeyEvent& down) {
  sink.key(down);
  ui::KeyEvent up = down;
  up.type = ui::KeyEventType::up;
  sink.key(up);
}

TEST_F(EngineTest, CtrlAThenDeleteEmptiesTheField) {
  start();
  command("loadUrl", Value(page_));
  ASSERT_TRUE(waitFor([&] { return log_.has("loadingStateChanged", 2); }));
  command("setCursorPos", Value::list({50.0, 150.0}));
  command("setPointerButton", Value::map({{"button", 1}, {"isDown", true}}));
  command("setPointerButton", Value::map({{"button", 1}, {"isDown", false}}));
  ASSERT_TRUE(waitFor([&] { return route_.sink() != nullptr; }));
  route_.sink()->commitText("abc");
  ASSERT_TRUE(
      waitFor([&] { return log_.has("webMessageReceived", Value("{\"typed\":\"abc\"}")); }));
  // With Ctrl held the key produces no text, so the page can recognise it only by its character
  // and code.
  press(*route_.sink(),
        keyOf(ui::KeyEventType::down, ui::Key::character, ui::kControlModifier, "", "a", "KeyA"));
  // The caret stands after "abc", where Delete alone would remove nothing. An empty field
  // therefore proves that Ctrl+A selected the text first.
  press(*route_.sink(), keyOf(ui::KeyEventType::down, ui::Key::del, 0, "", "", "Delete"));
  EXPECT_TRUE(waitFor([&] { return log_.has("webMessageReceived", Value("{\"typed\":\"\"}")); }))
      << toDebugString(Value(log_.valuesOf("webMessageReceived")));
}

TEST_F(EngineTest, CopyingAndCuttingInAFieldFillTheDesktopClipboard) {
  start();
  command("loadUrl", Value(page_));
  ASSERT_TRUE(waitFor([&] { return log_.has("loadingStateChanged", 2); }));
  command("setCursorPos", Value::list({50.0, 150.0}));
  command("setPointerButton", Value::map({{"button", 1}, {"isDown", true}}));
  command("setPointerButton", Value::map({{"button", 1}, {"isDown", false}}));
  ASSERT_TRUE(waitFor([&] { return route_.sink() != nullptr; }));
  route_.sink()->commitText("copy me");
  ASSERT_TRUE(
      waitFor([&] { return log_.has("webMessageReceived", Value("{\"typed\":\"copy me\"}")); }));
  auto ctrl = [&](const char* letter, const char* code) {
    press(*route_.sink(), keyOf(ui::KeyEventType::down, ui::Key::character, ui::kControlModifier,
                                "", letter, code));
  };
  ctrl("a", "KeyA");
  ctrl("c", "KeyC");
  // The copy takes a trip through the page, so the clipboard is filled some time after the key was
  // sent.
  ASSERT_TRUE(waitFor([&] { return !clipboard_.written.empty(); }));
  EXPECT_EQ(clipboard_.written[0].text, "copy me");
  // The text is still selected from Ctrl+A, so the cut needs no new selection. It must add a
  // second entry to the clipboard and empty the field.
  ctrl("x", "KeyX");
  ASSERT_TRUE(waitFor([&] { return clipboard_.written.size() == 2; }));
  EXPECT_EQ(clipboard_.written[1].text, "copy me");
  EXPECT_TRUE(waitFor([&] { return log_.has("webMessageReceived", Value("{\"typed\":\"\"}")); }));
}

TEST_F(EngineTest, ACopyEventThePageDispatchesItselfNeverReachesTheDesktopClipboard) {
  // The page's copy handler puts its own text in place of the selection. On load the page selects
  // the field, dispatches a copy and a cut event from script, and then posts a message that marks
  // the end of both.
  std::ofstream(profile_ / "forge.html")
      << "<input id=field value='planted by the page'><script>"
         "document.addEventListener('copy',e=>{if(e.clipboardData){"
         "e.clipboardData.setData('text/plain','forged');e.preventDefault();}});"
         "addEventListener('load',()=>{field.focus();field.select();"
         "const data=new DataTransfer();data.setData('text/plain','forged');"
         "for(const kind of ['copy','cut'])document.dispatchEvent(new ClipboardEvent(kind,"
         "{clipboardData:data,bubbles:true,cancelable:true}));"
         "qvHost.postMessage('dispatched');});</script>";
  start();
  command("loadUrl", Value("file://" + (profile_ / "forge.html").string()));
  ASSERT_TRUE(waitFor([&] { return log_.has("webMessageReceived", Value("\"dispatched\"")); }))
      << toDebugString(Value(log_.valuesOf("webMessageReceived")));
  // Reports come in the order the page made them: a copy taken would be here by now.
  loop_.runUntilIdle();
  // The streamed text is evaluated only when the expectation fails, and then there is a first
  // entry to read.
  EXPECT_TRUE(clipboard_.written.empty()) << clipboard_.written[0].text;
  // The user's own copy of the same selection still goes through.
  ASSERT_NE(route_.sink(), nullptr);
  // Works without a press, as the page's script has focused and selected the field.
  press(*route_.sink(),
        keyOf(ui::KeyEventType::down, ui::Key::character, ui::kControlModifier, "", "c", "KeyC"));
  ASSERT_TRUE(waitFor([&] { return !clipboard_.written.empty(); }));
  // The page's handler ran for this real copy and replaced the selected text, so its words arrive
  // and not the field's.
  EXPECT_EQ(clipboard_.written[0].text, "forged")
      << "the page may still shape a copy the user made";
}

TEST_F(EngineTest, APasteBringsTheDesktopClipboardThroughThePagesPasteEvent) {
  // Two fields: the first lets the paste go ahead and reports both the event and the new value,
  // while the second cancels the paste and reports input on its own.
  std::ofstream(profile_ / "paste.html")
      << "<input id=field autofocus><input id=guarded><script>"
         "field.addEventListener('paste',e=>qvHost.postMessage({pasted:"
         "e.clipboardData.getData('text/plain')}));"
         "field.addEventListener('input',()=>qvHost.postMessage({typed:field.value}));"
         "guarded.addEventListener('paste',e=>{e.preventDefault();qvHost.postMessage('kept');});"
         "guarded.addEventListener('input',()=>qvHost.postMessage({guarded:guarded.value}));"
         "</script>";
  start();
  command("loadUrl", Value("file://" + (profile_ / "paste.html").string()));
  ASSERT_TRUE(waitFor([&] { return log_.has("loadingStateChanged", 2); }));
  // The autofocused field has claimed the keyboard by the end of the load, without a press.
  ASSERT_NE(route_.sink(), nullptr);
  // Must be in place before Ctrl+V, when the desktop's clipboard is asked for.
  clipboard_.held = {"from the desktop", ""};
  auto ctrlV =
      keyOf(ui::KeyEventType::down, ui::Key::character, ui::kControlModifier, "", "v", "KeyV");
  press(*route_.sink(), ctrlV);
  // The paste event comes first with the clipboard's text, and the input event follows once the
  // text has been inserted.
  EXPECT_TRUE(waitFor([&] {
    return log_.has("webMessageReceived", Value("{\"pasted\":\"from the desktop\"}"));
  })) << toDebugString(Value(log_.valuesOf("webMessageReceived")));
  EXPECT_TRUE(waitFor([&] {
    return log_.has("webMessageReceived", Value("{\"typed\":\"from the desktop\"}"));
  })) << toDebugString(Value(log_.valuesOf("webMessageReceived")));
  // A page that takes the paste itself gets nothing inserted.
  press(*route_.sink(), keyOf(ui::KeyEventType::down, ui::Key::tab, 0, "", "", "Tab"));
  // The Tab above has moved the focus to the second field, so the same key now meets the handler
  // that cancels.
  press(*route_.sink(), ctrlV);
  ASSERT_TRUE(waitFor([&] { return log_.has("webMessageReceived", Value("\"kept\"")); }))
      << toDebugString(Value(log_.valuesOf("webMessageReceived")));
  // Typing one letter makes the field report its whole value. Had the paste been inserted in spite
  // of the cancelled event, the value would be longer than "z".
  press(*route_.sink(), keyOf(ui::KeyEventType::down, ui::Key::character, 0, "z", "z", "KeyZ"));
  EXPECT_TRUE(waitFor([&] { return log_.has("webMessageReceived", Value("{\"guarded\":\"z\"}")); }))
      << toDebugString(Value(log_.valuesOf("webMessageReceived")));
}

TEST_F(EngineTest, AnAutofocusedFieldTakesTypingWithoutAPress) {
  // The page posts a message on the field's focus event as well as on input, so the test can wait
  // until typing has somewhere to go.
  std::ofstream(profile_ / "autofocus.html")
      << "<input id=field autofocus><script>field.addEventListener('input',"
         "()=>qvHost.postMessage({typed:field.value}));"
         "field.addEventListener('focus',()=>qvHost.postMessage('focused'));</script>";
  start();
  command("loadUrl", Value("file://" + (profile_ / "autofocus.html").string()));
  // The engine starts within the load's wait: on a loaded machine that alone took most of it.
  ASSERT_TRUE(waitFor([&] { return log_.has("loadingStateChanged", 2); }));
  // The field's focus event comes only once the page itself holds the focus.
  ASSERT_TRUE(waitFor([&] { return log_.has("webMessageReceived", Value("\"focused\"")); }))
      << toDebugString(Value(log_.valuesOf("webMessageReceived")));
  // Checked without a wait: the claim must already have been made when the page says that its
  // field is focused.
  ASSERT_NE(route_.sink(), nullptr);
  EXPECT_TRUE(log_.has("focus", true));
  press(*route_.sink(), keyOf(ui::KeyEventType::down, ui::Key::character, 0, "h", "h", "KeyH"));
  EXPECT_TRUE(waitFor([&] { return log_.has("webMessageReceived", Value("{\"typed\":\"h\"}")); }))
      << toDebugString(Value(log_.valuesOf("webMessageReceived")));
}

TEST_F(EngineTest, TheRouteIsToldWhereTheCaretIsAsItMoves) {
  // Fixed positions and a monospace font make the place of the caret predictable: a field at 40,
  // 30 and an editable block at 10, 200.
  std::ofstream(profile_ / "caret.html")
      << "<body style='margin:0'><input id=field autofocus style='position:absolute;left:40px;"
         "top:30px;width:300px;height:24px;font:16px monospace;border:1px solid;padding:2px'>"
         "<div id=notes contenteditable style='position:absolute;left:10px;top:200px;"
         "width:300px;font:16px monospace'>notes</div></body>";
  start();
  command("loadUrl", Value("file://" + (profile_ / "caret.html").string()));
  // Empty both when nothing has been reported yet and when the last report says that there is no
  // caret.
  auto latest = [&]() -> std::optional<graphics::Rect> {
    return route_.carets.empty() ? std::nullopt : route_.carets.back();
  };
  ASSERT_TRUE(waitFor([&] { return latest().has_value(); }));
  // A copy, as later reports replace what latest() returns and the typed text is measured against
  // this one.
  const graphics::Rect empty = *latest();
  // The field starts at 40 and has a border of 1 and a padding of 2, so an empty field has its
  // caret near 43.
  EXPECT_GE(empty.left, 40);
  EXPECT_LE(empty.left, 50);
  EXPECT_GE(empty.top, 30);
  // 24 pixels of content with border and padding on both sides make 30, so the caret must end by
  // 60.
  EXPECT_LE(empty.top + empty.height, 30 + 30);
  EXPECT_GT(empty.height, 10);

  route_.sink()->commitText("abcd");
  // Four characters of a 16 px monospace font are some 38 px.
  EXPECT_TRUE(waitFor([&] { return latest() && latest()->left > empty.left + 30; }))
      << (latest() ? latest()->left : -1);

  // A point inside the editable block, which starts at y 200. It shows that the caret is followed
  // in any editable element, not just in inputs.
  command("setCursorPos", Value::list({300.0, 210.0}));
  command("setPointerButton", Value::map({{"button", 1}, {"isDown", true}}));
  command("setPointerButton", Value::map({{"button", 1}, {"isDown", false}}));
  EXPECT_TRUE(waitFor([&] { return latest() && latest()->top >= 195 && latest()->top < 225; }))
      << (latest() ? latest()->top : -1);

  global("reclaimFocus");
  // Losing the focus must end with an empty report, so that the last position is not taken for a
  // caret that is still there.
  EXPECT_TRUE(waitFor([&] { return !route_.carets.empty() && !route_.carets.back(); }));
}

TEST_F(EngineTest, ThePointerLeavingTheWindowEndsTheHover) {
  std::ofstream(profile_ / "hover.html")
      << "<body style='margin:0'><div id=menu style='height:100px'>menu</div><script>"
         "menu.onmouseenter=()=>qvHost.postMessage('in');"
         "menu.onmouseleave=()=>qvHost.postMessage('out');</script></body>";
  start();
  command("loadUrl", Value("file://" + (profile_ / "hover.html").string()));
  ASSERT_TRUE(waitFor([&] { return log_.has("loadingStateChanged", 2); }));
  // The element must be entered first, as the page can only report leaving what the pointer was
  // over.
  command("setCursorPos", Value::list({20.0, 20.0}));
  ASSERT_TRUE(waitFor([&] { return log_.has("webMessageReceived", Value("\"in\"")); }))
      << toDebugString(Value(log_.valuesOf("webMessageReceived")));
  // Told to the plugin directly: a cursor position always names a point in the view and could not
  // express that the pointer is gone.
  plugin_->pointerLeft();
  EXPECT_TRUE(waitFor([&] { return log_.has("webMessageReceived", Value("\"out\"")); }))
      << toDebugString(Value(log_.valuesOf("webMessageReceived")));
}

TEST_F(EngineTest, AMinimisedWindowHidesThePageAndShowingItDrawsAgain) {
  std::ofstream(profile_ / "visibility.html")
      << "<body style='background:rgb(0,0,255)'><script>document.addEventListener("
         "'visibilitychange',()=>qvHost.postMessage(document.visibilityState));</script></body>";
  start(320, 240);
  command("setSize", Value::list({320.0, 240.0, 1.0}));
  command("loadUrl", Value("file://" + (profile_ / "visibility.html").string()));
  ASSERT_TRUE(waitFor([&] { return log_.has("loadingStateChanged", 2); }));
  // A frame from before the window is hidden, so that the count taken below has something to be
  // compared with.
  ASSERT_TRUE(waitFor([&] { return frameOf(320, 240); }));
  plugin_->setWindowShown(host::WindowShown::minimised);
  EXPECT_TRUE(waitFor([&] { return log_.has("webMessageReceived", Value("\"hidden\"")); }))
      << toDebugString(Value(log_.valuesOf("webMessageReceived")));
  // Taken after the page has said that it is hidden, so that frames drawn before that do not count
  // as new.
  const auto framesWhenHidden = sink_.frames().size();
  plugin_->setWindowShown(host::WindowShown::shown);
  EXPECT_TRUE(waitFor([&] { return log_.has("webMessageReceived", Value("\"visible\"")); }))
      << toDebugString(Value(log_.valuesOf("webMessageReceived")));
  // frameOf() is true already from the first frames, so it is the larger count that shows that
  // drawing resumed.
  EXPECT_TRUE(
      waitFor([&] { return sink_.frames().size() > framesWhenHidden && frameOf(320, 240); }));
}

TEST_F(EngineTest, TheWindowLosingFocusBlursThePageWhichGoesOnDrawing) {
  // The page reports each change of focus or visibility along with both states. It also changes
  // its background on every animation frame, so frames keep coming for as long as it is being
  // drawn.
  std::ofstream(profile_ / "focus.html")
      << "<body><input id=field autofocus><script>"
         "const say=w=>qvHost.postMessage(w+' '+document.hasFocus()+' '+document.visibilityState);"
         "addEventListener('focus',()=>say('focus'));addEventListener('blur',()=>say('blur'));"
         "document.addEventListener('visibilitychange',()=>say('visibility'));"
         "let n=0;(function tick(){document.body.style.background='rgb(0,0,'+(n++%256)+')';"
         "requestAnimationFrame(tick);})();</script></body>";
  start(320, 240);
  command("loadUrl", Value("file://" + (profile_ / "focus.html").string()));
  ASSERT_TRUE(waitFor([&] { return log_.has("loadingStateChanged", 2); }));
  ASSERT_TRUE(waitFor([&] { return frameOf(320, 240); }));
  // What the page said, in order.
  auto said = [&] {
    std::vector<std::string> words;
    for (const auto& m : log_.valuesOf("webMessageReceived")) words.push_back(m.asString());
    return words;
  };
  // The message at place `count`, counted from 1, must be exactly these words. An unexpected
  // message in between takes that place, and the wait runs out.
  auto saysNext = [&](std::size_t count, const std::string& words) {
    return waitFor([&] {
      auto all = said();
      return all.size() >= count && all[count - 1] == "\"" + words + "\"";
    });
  };
  auto messages = [&] { return toDebugString(Value(log_.valuesOf("webMessageReceived"))); };

  plugin_->setWindowFocus(host::WindowFocus::unfocused);
  ASSERT_TRUE(saysNext(1, "blur false visible")) << messages();
  // Still shown, so still drawing.
  const auto framesWhenBlurred = sink_.frames().size();
  // More than two new frames, so that one or two already under way at the blur are not enough to
  // pass.
  EXPECT_TRUE(waitFor([&] { return sink_.frames().size() > framesWhenBlurred + 2; }));
  plugin_->setWindowFocus(host::WindowFocus::focused);
  ASSERT_TRUE(saysNext(2, "focus true visible")) << messages();
  // The keyboard route must have lasted through the blur and the return of the focus. The key
  // posts no message, so the count of messages goes on at three.
  press(*route_.sink(), keyOf(ui::KeyEventType::down, ui::Key::character, 0, "h", "h", "KeyH"));

  // Minimised while another window has the focus, the page hides; shown again it shows
  // without the focus, which comes back only with the window's.
  plugin_->setWindowFocus(host::WindowFocus::unfocused);
  ASSERT_TRUE(saysNext(3, "blur false visible")) << messages();
  plugin_->setWindowShown(host::WindowShown::minimised);
  ASSERT_TRUE(saysNext(4, "visibility false hidden")) << messages();
  plugin_->setWindowShown(host::WindowShown::shown);
  ASSERT_TRUE(saysNext(5, "visibility false visible")) << messages();
  // Compares the last message with any of several. From here on the number of messages is not
  // fixed, so the place of one can no longer be named as saysNext() does.
  auto lastSaid = [&](std::initializer_list<const char*> words) {
    return waitFor([&] {
      auto all = said();
      for (const char* w : words) {
        if (!all.empty() && all.back() == "\"" + std::string(w) + "\"") return true;
      }
      return false;
    });
  };
  // Taking hold of the page's visibility again gives it a moment's focus, at once taken back.
  ASSERT_TRUE(lastSaid({"visibility false visible", "blur false visible"})) << messages();
  // The page has stayed without the focus since it was shown, so this message can only come from
  // the window's own focus.
  plugin_->setWindowFocus(host::WindowFocus::focused);
  ASSERT_TRUE(lastSaid({"focus true visible"})) << messages();
}

TEST_F(EngineTest, FilesDroppedOnThePageReachItsDropHandlerToRead) {
  // Three areas by height: the drop zone down to 200, the file input down to 260, and below that
  // nothing that takes a drop. The points used later, at y 20, 230 and 300, pick one each.
  std::ofstream(profile_ / "drop.html")
      << "<body style='margin:0'><div id=zone style='height:200px'>drop here</div>"
         "<input id=picker type=file multiple style='display:block;height:60px'><script>"
         "const say=(m)=>qvHost.postMessage(m);"
         "picker.onchange=()=>say('picked '+[...picker.files].map((f)=>f.name).join());"
         "zone.ondragenter=(e)=>{e.preventDefault();say('enter '+e.dataTransfer.types.join());};"
         "zone.ondragover=(e)=>e.preventDefault();"
         "zone.ondragleave=()=>say('leave');"
         "zone.ondrop=async(e)=>{e.preventDefault();const read=[];"
         "for(const f of e.dataTransfer.files)read.push(f.name+':'+f.size+':'+await f.text());"
         "say('drop '+read.join('|'));};</script></body>";
  // Contents of 10 and 3 bytes, which the page reports back along with the names. The space in the
  // second name checks that paths arrive whole.
  std::ofstream(profile_ / "a.txt") << "hello drop";
  std::ofstream(profile_ / "b c.bin") << "xyz";
  const std::vector<std::string> files{(profile_ / "a.txt").string(),
                                       (profile_ / "b c.bin").string()};
  // Turns the message into the JSON text under which the log holds it, so "leave" is looked up
  // with its quotes.
  auto said = [&](const std::string& message) {
    return waitFor([&] { return log_.has("webMessageReceived", Value(json(message).dump())); });
  };
  // The files go along with each step but leave, which has none to name.
  auto drag = [&](host::DragStep step, graphics::Offset at) {
    return plugin_->fileDrag(
        texture_, {step, at, step == host::DragStep::leave ? std::vector<std::string>{} : files});
  };
  start();
  command("loadUrl", Value("file://" + (profile_ / "drop.html").string()));
  ASSERT_TRUE(waitFor([&] { return log_.has("loadingStateChanged", 2); }));

  EXPECT_EQ(drag(host::DragStep::enter, {20, 20}), host::DropAnswer::accepted);
  // The page has to have seen the drag enter before it is moved on and taken away again.
  ASSERT_TRUE(said("enter Files")) << toDebugString(Value(log_.valuesOf("webMessageReceived")));
  drag(host::DragStep::over, {30, 30});
  drag(host::DragStep::leave, {});
  ASSERT_TRUE(said("leave")) << toDebugString(Value(log_.valuesOf("webMessageReceived")));

  // Dropped where the page takes no drop: the engine opens neither file in a tab of its own
  // (the .bin would be a download, which the plugin would stop with a notice).
  drag(host::DragStep::enter, {20, 300});
  // The answer is accepted here too, although the page does nothing with the drop.
  EXPECT_EQ(drag(host::DragStep::drop, {20, 300}), host::DropAnswer::accepted);
  drag(host::DragStep::enter, {20, 20});
  drag(host::DragStep::over, {25, 25});
  EXPECT_EQ(drag(host::DragStep::drop, {25, 25}), host::DropAnswer::accepted);
  // The page reads each file's text, so this shows that the engine could open the files and not
  // just name them, and that their order is kept.
  ASSERT_TRUE(said("drop a.txt:10:hello drop|b c.bin:3:xyz"))
      << toDebugString(Value(log_.valuesOf("webMessageReceived")));
  EXPECT_TRUE(notices_.stops.empty()) << notices_.stops.front();
  EXPECT_TRUE(notices_.paths.empty());

  // A file input takes the files dropped on it, as it does in a browser.
  drag(host::DragStep::enter, {20, 230});
  drag(host::DragStep::drop, {20, 230});
  EXPECT_TRUE(said("picked a.txt,b c.bin"))
      << toDebugString(Value(log_.valuesOf("webMessageReceived")));
  // Had a dropped file been opened in place of the page, its address would be among these.
  for (const Value& url : log_.valuesOf("urlChanged")) {
    EXPECT_TRUE(url.asString().ends_with("/drop.html")) << url.asString();
  }
}

TEST_F(EngineTest, ACrashedPageReportsAnErrorAndLoadsAgain) {
  start();
  command("loadUrl", Value(page_));
  ASSERT_TRUE(waitFor([&] { return log_.has("loadingStateChanged", 2); }));
  // Chromium's own address for crashing the process of a page. The crash must be reported as error
  // 16 while the view itself goes on.
  command("loadUrl", Value("chrome://crash"));
  ASSERT_TRUE(waitFor([&] { return log_.has("onLoadError", 16); }));
  // Files dropped on the crashed page go nowhere, and harm nothing.
  plugin_->fileDrag(texture_, {host::DragStep::drop, {10, 10}, {page_.substr(7)}});
  // Cleared so that the waits and checks below can be met only by events of the second load.
  log_.events.clear();
  command("loadUrl", Value(page_));
  EXPECT_TRUE(waitFor([&] { return log_.has("loadingStateChanged", 2); }));
  EXPECT_TRUE(log_.valuesOf("onLoadError").empty());
}

TEST_F(EngineTest, AFailedLoadReportsItsStatusAfterCompletion) {
  start();
  command("loadUrl", Value("http://127.0.0.1:9/"));
  ASSERT_TRUE(waitFor([&] { return !log_.valuesOf("onLoadError").empty(); }));
  // Port 9 is refused or unsafe: either way it cannot connect.
  EXPECT_EQ(log_.valuesOf("onLoadError").front(), Value(12));
  // Compares the places of the first event of either type. A missing type gives the end of the
  // list, so the comparison also fails when loadingStateChanged never came.
  auto types = log_.types();
  auto completed = std::find(types.begin(), types.end(), "loadingStateChanged");
  auto error = std::find(types.begin(), types.end(), "onLoadError");
  EXPECT_LT(completed - types.begin(), error - types.begin());
  // The address is reported even though nothing could be loaded from it.
  EXPECT_TRUE(log_.has("urlChanged", "http://127.0.0.1:9/"));
}

TEST_F(EngineTest, AKilledEngineStartsAgainWithTheSameTexture) {
  start();
  command("loadUrl", Value(page_));
  ASSERT_TRUE(waitFor([&] { return frameOf(640, 480); }));
  // Makes sure there is an id to signal: the negative number below addresses the whole process
  // group, so the engine's helpers die with it.
  ASSERT_EQ(pids_.size(), 1u);
  ::kill(-pids_[0], SIGKILL);
  // The same error as for a crashed page, so the shell can treat both alike by loading again.
  ASSERT_TRUE(waitFor([&] { return log_.has("onLoadError", 16); }));
  std::size_t before = sink_.frames().size();
  command("loadUrl", Value(page_));
  // Needs no wait, as the new engine must have been launched by the time loadUrl has been
  // answered.
  EXPECT_EQ(pids_.size(), 2u);
  EXPECT_TRUE(waitFor([&] { return log_.has("loadingStateChanged", 2); }));
  // Frames of this size exist from before the kill, so the count has to grow as well.
  EXPECT_TRUE(waitFor([&] { return sink_.frames().size() > before && frameOf(640, 480); }));
  plugin_.reset();
  // The killed engine's group is checked along with the new one, so that no helper of the first is
  // left behind.
  EXPECT_EQ(liveProcessesInGroup(pids_[0]), 0);
  EXPECT_EQ(liveProcessesInGroup(pids_[1]), 0);
}

// A node of the page's tree by its role and name.
const ui::SemanticsNode* nodeOf(const ui::SemanticsTree* tree, ui::SemanticsRole role,
                                const std::string& name) {
  // The plugin may have no tree yet, which callers pass on as it is.
  if (!tree) return nullptr;
  // The first match in reading order. The pointer reaches into the tree, so it must not be kept
  // while the loop turns, when the plugin may replace that tree.
  for (const auto& node : tree->nodes) {
    if (node.role == role && node.name == name) return &node;
  }
  return nullptr;
}

TEST_F(EngineTest, ThePageTreeMirrorsThePageAndAPressedLinkNavigates) {
  // Blocks of 40 pixels without margins, whose borders count as part of their size, so the four
  // elements start at 0, 40, 80 and 120. The tall block at the end makes the page long enough to
  // scroll.
  std::ofstream(profile_ / "tree.html")
      << "<title>Tree</title><style>*{margin:0;padding:0;box-sizing:border-box}"
         "h1,a,button,input{display:block;height:40px}h1{width:400px}</style>"
         "<h1>Welcome</h1><a href='second.html' style='width:200px'>Go on</a>"
         "<button style='width:120px'>Send</button>"
         "<input aria-label='Email' value='a@b.c' style='width:300px'>"
         "<div style='height:2000px'></div>";
  std::ofstream(profile_ / "second.html") << "<title>Second</title><h1>Arrived</h1>";
  std::vector<std::int64_t> told;
  plugin_->setChangeListener([&](std::int64_t texture) { told.push_back(texture); });
  // Set before there is a view, so the view must take up the state it finds when it is made.
  plugin_->setAssistiveClients(ui::AssistiveClients::listening);
  start();
  const std::string url = "file://" + (profile_ / "tree.html").string();
  command("loadUrl", Value(url));
  using ui::SemanticsRole;
  // Fetched anew at each use instead of being held, since each change of the page may bring
  // another tree.
  const auto tree = [&] { return plugin_->pageTree(texture_); };
  // The field is the last of the named elements in the page, so the others are expected in the
  // same tree.
  ASSERT_TRUE(waitFor([&] { return nodeOf(tree(), SemanticsRole::textField, "Email"); }));
  EXPECT_FALSE(told.empty());
  EXPECT_EQ(told.back(), texture_);
  ASSERT_EQ(tree()->nodes[0].role, SemanticsRole::document);
  EXPECT_EQ(tree()->nodes[0].name, "Tree");

  struct Seen {
    SemanticsRole role;
    const char* name;
    graphics::Rect rect;
  };
  const Seen seen[] = {
      {SemanticsRole::heading, "Welcome", {0, 0, 400, 40}},
      {SemanticsRole::link, "Go on", {0, 40, 200, 40}},
      {SemanticsRole::button, "Send", {0, 80, 120, 40}},
      {SemanticsRole::textField, "Email", {0, 120, 300, 40}},
  };
  for (const auto& s : seen) {
    const auto* node = nodeOf(tree(), s.role, s.name);
    ASSERT_NE(node, nullptr) << s.name;
    // One pixel of tolerance leaves room for rounding in the layout.
    EXPECT_NEAR(node->rect.left, s.rect.left, 1) << s.name;
    EXPECT_NEAR(node->rect.top, s.rect.top, 1) << s.name;
    EXPECT_NEAR(node->rect.width, s.rect.width, 1) << s.name;
    EXPECT_NEAR(node->rect.height, s.rect.height, 1) << s.name;
  }
  EXPECT_EQ(nodeOf(tree(), SemanticsRole::textField, "Email")->value, "a@b.c");

  // Boxes follow the page's scroll.
  const std::int64_t heading = nodeOf(tree(), SemanticsRole::heading, "Welcome")->id;
  // The scroll carries no position of its own, so the cursor is first put over the page.
  command("setCursorPos", Value::list({20.0, 20.0}));
  // A delta of -100 moves the page down by 100, which takes the heading's top from 0 to -100.
  command("setScrollDelta", Value::list({0.0, -100.0}));
  EXPECT_TRUE(waitFor([&] {
    const auto* node = tree() ? tree()->find(heading) : nullptr;
    return node && std::abs(node->rect.top + 100) <= 1;
  })) << (tree() && tree()->find(heading) ? tree()->find(heading)->rect.top : 0.0);

  // Focus follows the page.
  const std::int64_t field = nodeOf(tree(), SemanticsRole::textField, "Email")->id;
  // True says that the action was taken on, not that it has happened. The focus shows later, in a
  // new tree.
  ASSERT_TRUE(plugin_->performPageAction(texture_, field, ui::SemanticsAction::focus));
  EXPECT_TRUE(waitFor([&] {
    const auto* node = tree() ? tree()->find(field) : nullptr;
    return node && (node->states & ui::kSemanticsFocused);
  }));

  const std::int64_t link = nodeOf(tree(), SemanticsRole::link, "Go on")->id;
  ASSERT_TRUE(plugin_->performPageAction(texture_, link, ui::SemanticsAction::press));
  const std::string second = "file://" + (profile_ / "second.html").string();
  EXPECT_TRUE(waitFor([&] { return log_.has("urlChanged", Value(second)); }));
  // The new page's tree has to arrive before the check below means anything, as until then the old
  // link is still in the tree.
  EXPECT_TRUE(waitFor([&] { return nodeOf(tree(), SemanticsRole::heading, "Arrived"); }));
  EXPECT_FALSE(plugin_->performPageAction(texture_, link, ui::SemanticsAction::press))
      << "the link went with its page";

  plugin_->setAssistiveClients(ui::AssistiveClients::none);
  // No wait here either: without a client the tree must be gone at once.
  EXPECT_EQ(tree(), nullptr);
}

// The engine's connection, watched: what the plugin asks, and which replies were too large to
// take, in the order the UI thread sees them.
class WatchedTransport final : public DevToolsTransport {
 public:
  // `seen` is held by reference, so the list must outlive the connection.
  WatchedTransport(std::unique_ptr<DevToolsTransport> inner, std::vector<std::string>& seen)
      : inner_(std::move(inner)), seen_(seen) {}
  void start(Receiver receiver) override {
    // Wraps the plugin's own callback. It is moved into the lambda before the assignment replaces
    // it, so the plugin still hears of the dropped reply after it has been noted.
    receiver.onReplyDropped = [this, told = std::move(receiver.onReplyDropped)](std::int64_t id) {
      seen_.push_back("dropped");
      // The receiver may have been given without this callback.
      if (told) told(id);
    };
    inner_->start(std::move(receiver));
  }
  void send(const std::string& message) override {
    // Searches the raw message, so it depends on the JSON being written without a space after the
    // colon. The message is passed on unchanged either way.
    if (message.find(R"("method":"Accessibility.getFullAXTree")") != std::string::npos) {
      seen_.push_back("read");
    }
    inner_->send(message);
  }
  std::optional<std::string> endCause() const override { return inner_->endCause(); }

 private:
  std::unique_ptr<DevToolsTransport> inner_;
  std::vector<std::string>& seen_;
};

// Pages of many elements, read while the UI thread goes on: from each read sent, a ping is
// posted on the loop again and again, and where the pings ran is seen among the rest.
class LargePageTest : public EngineTest {
 protected:
  // Called from the connect function at each launch, so an engine started later would be watched
  // too, into the same list.
  std::unique_ptr<DevToolsTransport> watch(std::unique_ptr<DevToolsTransport> engine) override {
    return std::make_unique<WatchedTransport>(std::move(engine), seen_);
  }
  void SetUp() override {
    EngineTest::SetUp();
    // After a skip there is no plugin, and the line below would use an empty optional.
    if (IsSkipped()) return;
    plugin_->setChangeListener([this](std::int64_t) {
      // A change may also be the loss of a tree, so only changes that leave one in place are
      // noted.
      if (plugin_->pageTree(texture_)) seen_.push_back("tree");
    });
  }
  // Notes itself and posts itself again a millisecond later, without end. While something blocks
  // the UI thread no ping is added, which is how a blocked loop would show.
  void ping() {
    seen_.push_back("ping");
    loop_.postDelayed(std::chrono::milliseconds(1), [this] { ping(); });
  }
  std::size_t count(const std::string& what) const {
    return static_cast<std::size_t>(std::count(seen_.begin(), seen_.end(), what));
  }
  // The index of the first such entry, or the size of the list when there is none. An entry that
  // never came therefore compares as later than any that did.
  std::ptrdiff_t first(const std::string& what) const {
    return std::find(seen_.begin(), seen_.end(), what) - seen_.begin();
  }
  // A page whose list of `items` is made by its script.
  std::string listPage(const std::string& name, int items, const std::string& more = "") {
    // The items are made by script, so the file stays small whatever their number, and they are
    // added in one step through a fragment.
    std::ofstream(profile_ / name)
        << "<title>Many</title><h1>Items</h1><ul id=list></ul><p>End</p><script>"
           "const f=document.createDocumentFragment();for(let i=0;i<"
        << items
        << ";i++){const li=document.createElement('li');li.textContent='Item '+i;"
           "f.appendChild(li)}list.appendChild(f);"
        << more << "</script>";
    return "file://" + (profile_ / name).string();
  }
  // Loads a page, then has a reader listen, which reads it; pings from that read on.
  void load(const std::string& url) {
    start();
    command("loadUrl", Value(url));
    ASSERT_TRUE(waitFor(
        [&] {
          // The last state must be 2, not just some earlier one, so the page has finished loading
          // and its script has run before a reader listens.
          const auto loading = log_.valuesOf("loadingStateChanged");
          return log_.has("urlChanged", Value(url)) && !loading.empty() &&
                 loading.back() == Value(2);
        },
        60));
    // The tree may not be read while nobody listens, and this also makes the read noted below the
    // first.
    ASSERT_EQ(count("read"), 0u);
    plugin_->setAssistiveClients(ui::AssistiveClients::listening);
    ASSERT_TRUE(waitFor([&] { return count("read") > 0; }, 60));
    // Started after the read, so the first ping always follows it in the list. That ping is noted
    // by this call itself, not by the loop, which is why the tests ask for more than one as proof
    // that the loop turned.
    ping();
  }

  // Destroyed before the members of the base class, plugin_ among them. The reset in TearDown ends
  // the connection that writes here before that happens.
  std::vector<std::string> seen_;
};

TEST_F(LargePageTest, ATreeOverItsCapArrivesCappedInReadingOrderWhileTheLoopGoesOn) {
  // More nodes than the cap (each item is several), in a reply within the pipe's limit.
  load(listPage("capped.html", 4'000));
  const auto tree = [&] { return plugin_->pageTree(texture_); };
  ASSERT_TRUE(waitFor([&] { return tree() != nullptr; }, 60));
  // The default caps, so this test follows them when they change, as long as 4,000 items still
  // make more nodes than that.
  const AxTreeCaps caps;
  EXPECT_EQ(tree()->nodes.size(), caps.nodes);
  EXPECT_EQ(tree()->nodes[0].role, ui::SemanticsRole::document);
  EXPECT_NE(nodeOf(tree(), ui::SemanticsRole::heading, "Items"), nullptr);
  // The start of the list must be kept, as the cap cuts from the end of the reading order.
  EXPECT_NE(nodeOf(tree(), ui::SemanticsRole::text, "Item 0"), nullptr);
  EXPECT_EQ(nodeOf(tree(), ui::SemanticsRole::text, "End"), nullptr) << "past the cap";
  EXPECT_LT(first("read"), first("ping"));
  // A ping between the read and the tree shows that the UI thread was free while the engine worked
  // on its reply.
  EXPECT_LT(first("ping"), first("tree"));
  // The loop turned while the engine made its reply, not once the reply was in.
  EXPECT_GT(std::count(seen_.begin(), seen_.begin() + first("tree"), "ping"), 1);
}

// A hundred thousand items make a reply of about 160 MiB, past the pipe's limit, which the
// engine takes longer to make than a command may wait: the read fails, by its time limit or as
// too large, whichever comes first. The loop goes on all the while, and no tree is made up.
TEST_F(LargePageTest, APageTooLargeToReadLeavesNoTreeWhileTheLoopGoesOn) {
  load(listPage("huge.html", 100'000));
  // Pings come a millisecond of the loop's clock apart: by then the read's time limit is past.
  const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(PluginOptions{}.timeout);
  ::testing::internal::CaptureStderr();
  // A ping takes at least a millisecond, so this many cannot pass before the limit and a second
  // more: a limit of 5,000 ms would ask for more than 6,000 pings. The 90 seconds leave room for
  // slower turns.
  ASSERT_TRUE(waitFor([&] { return count("ping") > std::size_t(limit.count()) + 1000; }, 90));
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find("the page's accessibility tree"), std::string::npos)
      << "the read has failed, and said why: " << logged;
  // A failed read may not be sent again for the same page, which would only fail the same way.
  EXPECT_EQ(count("read"), 1u);
  EXPECT_EQ(plugin_->pageTree(texture_), nullptr);
  // pageTree() above shows that there is no tree now; this shows that there was none at any change
  // reported in between.
  EXPECT_EQ(count("tree"), 0u);
  EXPECT_LT(first("read"), first("ping"));
  // Whatever of the reply came was dropped after pings had run, never before.
  if (count("dropped") > 0) {
    EXPECT_GT(std::count(seen_.begin(), seen_.begin() + first("dropped"), "ping"), 1);
  }
}

}  // namespace
}  // namespace qv::browser_plugin
