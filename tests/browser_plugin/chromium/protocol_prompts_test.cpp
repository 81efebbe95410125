// Pages that ask the user (dialogs, downloads, file inputs), against a scripted engine.

#include "browser_plugin/common/dialog_flood_guard.h"
#include "protocol_fixture.h"

namespace qv::browser_plugin {
namespace {

// Plays the engine's dialog, download and file input events into a running instance and checks
// both ends: what the desktop side was asked for and what went back to the engine. A dialog blocks
// its page, so an opening must lead to one answer, from the user or from the plugin itself, unless
// the engine closes the dialog first. A download reserves its name when it begins and takes it
// when it completes. A file input is looked up in the page before the chooser is asked, and the
// answer is dropped if the page has moved on by then.
TEST_F(ProtocolTest, JavaScriptDialogsWaitForTheUsersAnswer) {
  start();
  // One dialog from end to end: the engine's event, the kind it decodes to, what the user answers,
  // and the exact parameters the engine must then get.
  struct Case {
    json opening;
    JsDialogKind kind;
    JsDialogAnswer answer;
    json sent;
  };
  const std::vector<Case> cases = {
      {{{"type", "alert"}, {"message", "Saved"}, {"url", "https://u:p@a.test:8443/x?y"}},
       JsDialogKind::alert,
       {JsDialogChoice::accept, ""},
       {{"accept", true}, {"promptText", ""}}},
      {{{"type", "confirm"}, {"message", "Sure?"}, {"url", "https://a.test/"}},
       JsDialogKind::confirm,
       {JsDialogChoice::accept, ""},
       {{"accept", true}, {"promptText", ""}}},
      {{{"type", "confirm"}, {"message", "Sure?"}, {"url", "https://a.test/"}},
       JsDialogKind::confirm,
       {JsDialogChoice::cancel, ""},
       {{"accept", false}}},
      {{{"type", "prompt"},
        {"message", "Name"},
        {"defaultPrompt", "Ann"},
        {"url", "https://a.test/"}},
       JsDialogKind::prompt,
       {JsDialogChoice::accept, "Bob é"},
       {{"accept", true}, {"promptText", "Bob é"}}},
      {{{"type", "beforeunload"}, {"message", ""}, {"url", "https://a.test/"}},
       JsDialogKind::beforeUnload,
       {JsDialogChoice::cancel, ""},
       {{"accept", false}}},
  };
  click();  // the page holds the keyboard
  for (const auto& c : cases) {
    // Emptied for each case, so that the log holds only this dialog's release and claim of the
    // keyboard.
    route_.log.clear();
    auto before = answers().size();
    page("Page.javascriptDialogOpening", c.opening);
    ASSERT_FALSE(dialogs_.shown.empty());
    auto dialog = dialogs_.shown.back();
    EXPECT_EQ(dialog->request.kind, c.kind);
    EXPECT_EQ(dialog->request.message, c.opening["message"].get<std::string>());
    EXPECT_EQ(dialog->request.origin,
              "https://a.test" + std::string(c.kind == JsDialogKind::alert ? ":8443" : ""));
    EXPECT_EQ(dialog->request.defaultText, c.kind == JsDialogKind::prompt ? "Ann" : "");
    // The page waits, and the keys go to the dialog.
    EXPECT_EQ(answers().size(), before);
    EXPECT_EQ(route_.log, std::vector<std::string>({"release"}));
    dialog->answer(c.answer);
    loop_.runUntilIdle();
    ASSERT_EQ(answers().size(), before + 1);
    EXPECT_EQ(answers().back().params, c.sent);
    EXPECT_EQ(answers().back().sessionId, "S1");
    EXPECT_FALSE(dialog->onScreen);
    EXPECT_EQ(route_.log, std::vector<std::string>({"release", "claim"}));
    // The protocol's answer names no dialog, so a repeated one could land on the next dialog the
    // page opens.
    dialog->answer(c.answer);  // a second answer is no answer
    EXPECT_EQ(answers().size(), before + 1);
  }
}

TEST_F(ProtocolTest, DialogsTheEngineClosesOrThatCannotBeShownAreNotLeftWaiting) {
  start();
  page("Page.javascriptDialogOpening", {{"type", "confirm"}, {"message", "Sure?"}});
  auto dialog = dialogs_.shown.back();
  // The engine has already ended this dialog, so the user's late accept below must send nothing.
  page("Page.javascriptDialogClosed", {{"result", false}});
  EXPECT_FALSE(dialog->onScreen);
  dialog->answer({JsDialogChoice::accept, ""});
  EXPECT_TRUE(answers().empty());

  // A cross-site frame's dialog is answered on the frame's own session.
  engine_.event("Target.attachedToTarget",
                {{"sessionId", "F1"},
                 {"targetInfo", {{"targetId", "I1"}, {"type", "iframe"}}},
                 {"waitingForDebugger", true}},
                "S1");
  // The loop runs here so that session F1 is taken in before a dialog event arrives on it.
  loop_.runUntilIdle();
  engine_.event("Page.javascriptDialogOpening", {{"type", "confirm"}, {"message", "Frame?"}}, "F1");
  loop_.runUntilIdle();
  ASSERT_EQ(dialogs_.shown.back()->request.message, "Frame?");
  dialogs_.shown.back()->answer({JsDialogChoice::accept, ""});
  loop_.runUntilIdle();
  EXPECT_EQ(answers().back().sessionId, "F1");
  EXPECT_EQ(answers().back().params["accept"], true);
  // Two dialogs have been shown so far but only one answered, as the engine closed the first, so
  // each count needs its own starting value.
  const auto shownBefore = dialogs_.shown.size();
  const auto answeredBefore = answers().size();

  // Requests that do not decode are answered no and show nothing.
  for (json bad : {json{{"type", "print"}}, json{{"message", "x"}}, json{{"type", 3}}}) {
    // The three events have an unknown type, no type, and a type that is not a string. The page is
    // blocked in each case, so it needs an answer even though there is nothing to show.
    page("Page.javascriptDialogOpening", bad);
    EXPECT_EQ(answers().back().params, json({{"accept", false}})) << bad;
  }
  EXPECT_EQ(dialogs_.shown.size(), shownBefore);
  EXPECT_EQ(answers().size(), answeredBefore + 3);

  // Disposing the instance answers the dialog on screen before the page goes.
  page("Page.javascriptDialogOpening", {{"type", "prompt"}, {"message", "Name"}});
  auto prompt = dialogs_.shown.back();
  auto answered = answers().size();
  global("dispose", Value(texture_));
  EXPECT_FALSE(prompt->onScreen);
  ASSERT_EQ(answers().size(), answered + 1);
  EXPECT_EQ(answers().back().params, json({{"accept", false}}));
  // A request for the disposed instance is answered no and shows nothing.
  page("Page.javascriptDialogOpening", {{"type", "alert"}, {"message", "late"}});
  // The one more is the prompt from before the disposal; the late alert adds none.
  EXPECT_EQ(dialogs_.shown.size(), shownBefore + 1);
  // One answer was for the prompt when the instance went, the other for the late alert, whose page
  // would otherwise stay blocked.
  ASSERT_EQ(answers().size(), answered + 2);
  EXPECT_EQ(answers().back().params, json({{"accept", false}}));
  EXPECT_EQ(answers().back().sessionId, "S1");
}

TEST_F(ProtocolTest, APageThatFloodsTheUserWithDialogsCanBeStoppedUntilItNavigates) {
  start();
  const auto open = [&](const char* type) {
    page("Page.javascriptDialogOpening", {{"type", type}, {"message", "again"}});
  };
  open("alert");
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_FALSE(dialogs_.shown.back()->request.offerToBlock) << "a first dialog is just shown";
  dialogs_.shown.back()->answer({JsDialogChoice::accept, ""});
  // One second past the window, so the previous dialog no longer counts towards a flood.
  loop_.advance(DialogFloodGuard::kWindow + std::chrono::seconds(1));
  open("alert");
  EXPECT_FALSE(dialogs_.shown.back()->request.offerToBlock) << "long after the last one";
  dialogs_.shown.back()->answer({JsDialogChoice::accept, ""});
  // The clock moves by only 200 ms after the last answer, which is close enough for the offer to
  // block.
  loop_.advance(std::chrono::milliseconds(200));
  open("confirm");
  ASSERT_EQ(dialogs_.shown.size(), 3u);
  EXPECT_TRUE(dialogs_.shown.back()->request.offerToBlock) << "right after the last one";
  // The user's stop travels with an ordinary answer: this confirm is cancelled and later dialogs
  // are blocked.
  dialogs_.shown.back()->answer({JsDialogChoice::cancel, "", /*blockMore=*/true});
  loop_.runUntilIdle();

  // Stopped: questions are answered no and leaving is allowed, with nothing on screen.
  const auto answered = answers().size();
  // The answers come in the order of this list, so index answered + 2 is the prompt's and answered
  // + 3 the beforeunload's.
  for (const char* type : {"alert", "confirm", "prompt", "beforeunload"}) open(type);
  EXPECT_EQ(dialogs_.shown.size(), 3u);
  ASSERT_EQ(answers().size(), answered + 4);
  EXPECT_EQ(answers()[answered + 2].params, json({{"accept", false}}));
  // Leaving is accepted, since a no would hold the user on the very page whose dialogs were
  // stopped.
  EXPECT_EQ(answers()[answered + 3].params, json({{"accept", true}, {"promptText", ""}}));

  // A new document may ask again.
  page("Page.frameNavigated", {{"frame", {{"id", "T1"}, {"url", "https://a.test/next"}}}});
  // The clock has not been advanced since the last dialogs, so the missing offer shows that the
  // new document clears the flood history as well as the block.
  open("alert");
  EXPECT_EQ(dialogs_.shown.size(), 4u);
  EXPECT_FALSE(dialogs_.shown.back()->request.offerToBlock);
}

TEST_F(ProtocolTest, DownloadsLandUnderANumberedPlainNameAndTellTheUser) {
  start();
  click();  // a download needs the user's click
  const auto folder = downloads_.path();
  { std::ofstream(folder / "report.pdf") << "old"; }
  // The suggested name tries to climb two folders up, and only its last part is kept. As
  // report.pdf exists already, the number goes before the extension: report (1).pdf.
  engine_.event("Browser.downloadWillBegin", {{"frameId", "T1"},
                                              {"guid", "0a1b-2c"},
                                              {"url", "https://a.test/r"},
                                              {"suggestedFilename", "../../report.pdf"}});
  loop_.runUntilIdle();
  const std::string expected = (folder / "report (1).pdf").string();
  ASSERT_EQ(log_.valuesOf("downloadEvent").size(), 1u);
  EXPECT_EQ(*log_.valuesOf("downloadEvent")[0].find("resultFilePath"), Value(expected));
  EXPECT_EQ(*log_.valuesOf("downloadEvent")[0].find("kind"), Value(0));
  // An empty place is held from the start, so that another download cannot settle on the same name
  // while this one runs.
  EXPECT_TRUE(std::filesystem::exists(expected));  // the name is taken at once

  // The engine writes under the download's id; the finished file takes the reserved name.
  { std::ofstream(folder / "0a1b-2c") << "new"; }
  engine_.event(
      "Browser.downloadProgress",
      {{"guid", "0a1b-2c"}, {"state", "inProgress"}, {"receivedBytes", 1}, {"totalBytes", 3}});
  engine_.event(
      "Browser.downloadProgress",
      {{"guid", "0a1b-2c"}, {"state", "completed"}, {"receivedBytes", 3}, {"totalBytes", 3}});
  loop_.runUntilIdle();
  auto events = log_.valuesOf("downloadEvent");
  // One event for the beginning, one for the progress and one for the completion.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(*events[1].find("kind"), Value(1));  // in progress
  EXPECT_EQ(*events[2].find("kind"), Value(2));  // completed
  EXPECT_EQ(*events[2].find("resultFilePath"), Value(expected));
  EXPECT_EQ(*events[2].find("bytesReceived"), Value(3));
  std::ifstream landed(expected), old(folder / "report.pdf");
  std::string landedText, oldText;
  landed >> landedText;
  old >> oldText;
  // The finished file has replaced the reserved one, and the user's older report.pdf is untouched.
  EXPECT_EQ(landedText, "new");
  EXPECT_EQ(oldText, "old");
  // The file was moved and not copied, so nothing is left under the download's id.
  EXPECT_FALSE(std::filesystem::exists(folder / "0a1b-2c"));
  EXPECT_EQ(notices_.paths, std::vector<std::string>({expected}));

  // A canceled download leaves nothing behind and completes without a file.
  engine_.event("Browser.downloadWillBegin", {{"frameId", "T1"},
                                              {"guid", "3d"},
                                              {"url", "https://a.test/s"},
                                              {"suggestedFilename", "s.txt"}});
  engine_.event("Browser.downloadProgress", {{"guid", "3d"}, {"state", "canceled"}});
  loop_.runUntilIdle();
  // A cancel ends with kind 2 just as a completion does; the empty path is what tells them apart.
  EXPECT_EQ(*log_.valuesOf("downloadEvent").back().find("resultFilePath"), Value(""));
  EXPECT_EQ(*log_.valuesOf("downloadEvent").back().find("kind"), Value(2));
  EXPECT_FALSE(std::filesystem::exists(folder / "s.txt"));
  // Still the one notice of the finished download: a canceled one is not announced.
  EXPECT_EQ(notices_.paths.size(), 1u);

  // An id that could name another file is not the engine's: ignored.
  engine_.event("Browser.downloadWillBegin",
                {{"frameId", "T1"}, {"guid", "../x"}, {"suggestedFilename", "x.txt"}});
  loop_.runUntilIdle();
  // The id serves as a file name in the download folder, and ../x would point outside it, so not
  // even a name is reserved.
  EXPECT_FALSE(std::filesystem::exists(folder / "x.txt"));
}

TEST_F(ProtocolTest, FileInputsAskTheDesktopsChooserAndGetItsAnswer) {
  start();
  // The engine sends Page.fileChooserOpened only while interception is on, so it is switched on at
  // the start.
  auto intercept = engine_.sent("Page.setInterceptFileChooserDialog");
  ASSERT_EQ(intercept.size(), 1u);
  EXPECT_EQ(intercept[0].params["enabled"], true);
  EXPECT_EQ(intercept[0].sessionId, "S1");
  // The event names the input by its node number alone. The plugin resolves that to object O5 and
  // then calls a function on it to read its attributes.
  engine_.replies["DOM.resolveNode"] = {{"object", {{"objectId", "O5"}}}};
  auto input = [&](bool directory) {
    engine_.replies["Runtime.callFunctionOn"] = {
        {"result",
         {{"type", "object"},
          {"value", {{"accept", " Image/*, .PDF ,"}, {"directory", directory}}}}}};
  };
  // Raises the event and waits up to 500 ms for the chooser to be asked. It returns false when no
  // request comes, which the undecodable mode at the end relies on.
  auto ask = [&](const std::string& mode) {
    auto before = chooser_.asked.size();
    page("Page.fileChooserOpened", {{"frameId", "T1"}, {"mode", mode}, {"backendNodeId", 5}});
    return pumpUntil(
        loop_, [&] { return chooser_.asked.size() > before; }, std::chrono::milliseconds(500));
  };

  // Several files, with the page's accept list.
  input(false);
  ASSERT_TRUE(ask("selectMultiple"));
  EXPECT_EQ(chooser_.asked.back().request.mode, ChooserMode::openMany);
  EXPECT_EQ(chooser_.asked.back().request.accept, std::vector<std::string>({"image/*", ".pdf"}));
  chooser_.asked.back().chosen(std::vector<std::string>{"/tmp/a.png", "/tmp/b.pdf"});
  loop_.runUntilIdle();
  auto set = engine_.sent("DOM.setFileInputFiles");
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].params["files"], json({"/tmp/a.png", "/tmp/b.pdf"}));
  EXPECT_EQ(set[0].params["backendNodeId"], 5);

  // A cancel reaches the input as one.
  ASSERT_TRUE(ask("selectSingle"));
  EXPECT_EQ(chooser_.asked.back().request.mode, ChooserMode::openOne);
  // Counted after the chooser was asked, because reading the input's attributes is itself such a
  // call; the one more is then the cancel.
  auto calls = engine_.sent("Runtime.callFunctionOn").size();
  chooser_.asked.back().chosen(std::nullopt);
  loop_.runUntilIdle();
  auto after = engine_.sent("Runtime.callFunctionOn");
  ASSERT_EQ(after.size(), calls + 1);
  EXPECT_NE(after.back().params["functionDeclaration"].get<std::string>().find("'cancel'"),
            std::string::npos);
  EXPECT_EQ(after.back().params["objectId"], "O5");

  // A folder input asks for a folder; an answer after the page moved on is dropped.
  input(true);
  ASSERT_TRUE(ask("selectSingle"));
  // The event says selectSingle, but the input's directory attribute outweighs the mode.
  EXPECT_EQ(chooser_.asked.back().request.mode, ChooserMode::folder);
  page("Page.frameNavigated", {{"frame", {{"id", "T1"}, {"url", "https://a.test/next"}}}});
  chooser_.asked.back().chosen(std::vector<std::string>{"/tmp/d"});
  loop_.runUntilIdle();
  // Still the one call from the first choice: the folder's answer belonged to an input of the
  // previous document.
  EXPECT_EQ(engine_.sent("DOM.setFileInputFiles").size(), 1u);

  // Requests that do not decode ask nothing.
  EXPECT_FALSE(ask("pickColour"));
  // Without a node number there is no input to give the files to.
  page("Page.fileChooserOpened", {{"mode", "selectSingle"}});
  loop_.runUntilIdle();
  // The three requests are the multiple, the single and the folder choice.
  EXPECT_EQ(chooser_.asked.size(), 3u);
}

}  // namespace
}  // namespace qv::browser_plugin
