// The file dialog for desktops without a portal: what the shell and the dialog program say to
// each other, how the dialog is set up for a page's request, and the real program answered.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <filesystem>
#include <fstream>
#include <optional>

#include "desktop/qt/dialog_file_chooser.h"
#include "desktop/qt/file_dialog/file_dialog.h"
#include "desktop/qt/file_dialog_protocol.h"
#include "qt_app.h"
#include "support/temp_folder.h"
#include "toolkit/runtime/errors.h"

namespace qv::desktop {
namespace {

using ::testing::ElementsAre;

// File dialogs are widgets and need a QApplication, so the tests that build one ask for that type
// here instead of taking the default of qtApp().
QApplication& widgetsApp() {
  return testing::qtApp<QApplication>();
}

TEST(FileDialogProtocol, RequestsGoThereAndBack) {
  const std::vector<FileDialogRequest> requests = {
      {{FileChoiceMode::openOne, {}}, std::nullopt},
      {{FileChoiceMode::openMany, {".pdf", "image/*"}}, 73400323ULL},
      {{FileChoiceMode::folder, {}}, 0ULL},
  };
  // Each request is turned into arguments and parsed again. The parent window is compared as an
  // optional, so a request without a parent (nullopt) must not come back as window 0, nor window 0
  // as no parent.
  for (const auto& request : requests) {
    const auto back = parseFileDialogArguments(fileDialogArguments(request));
    EXPECT_EQ(back.choice.mode, request.choice.mode);
    EXPECT_EQ(back.choice.accept, request.choice.accept);
    EXPECT_EQ(back.parentWindow, request.parentWindow);
  }
}

TEST(FileDialogProtocol, BadRequestsNameWhatIsWrong) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "--mode is needed"},
      {{"--mode", "all"}, "unknown mode 'all'"},
      {{"--mode"}, "--mode needs a value"},
      {{"--mode", "one", "--parent", "12x"}, "the parent window '12x' is not a number"},
      {{"--mode", "one", "--parent", "-1"}, "the parent window '-1' is not a number"},
      {{"--mode", "one", "--accept", ""}, "an empty accept entry"},
      {{"--mode", "one", "--open", "/etc"}, "unknown argument '--open'"},
  };
  // Messages are compared whole, so a change of wording in the parser has to be made here too. A
  // case that throws nothing reaches ADD_FAILURE, and an exception of another type passes the
  // catch and fails the test.
  for (const auto& [args, message] : cases) {
    try {
      parseFileDialogArguments(args);
      ADD_FAILURE() << "accepted: " << message;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

TEST(FileDialogProtocol, OnlyAbsolutePathsEachEndedAreAnAnswer) {
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes inside the strings: "/a\0"s has three characters, while a
  // plain literal would end at the first zero and lose the terminator being tested. The cancelled
  // row carries a well-formed path, so the status has to win over the output.
  const std::vector<std::tuple<int, std::string, ChosenFiles>> cases = {
      {kFilesChosen, "/a b\0/c\0"s, std::vector<std::string>{"/a b", "/c"}},
      {kFilesChosen, chosenFilesOutput({"/x/y"}), std::vector<std::string>{"/x/y"}},
      {kDialogCancelled, "/a\0"s, std::nullopt},
      {kBadDialogRequest, ""s, std::nullopt},
      {kFilesChosen, ""s, std::nullopt},
      {kFilesChosen, "/a"s, std::nullopt},      // not ended
      {kFilesChosen, "a/b\0"s, std::nullopt},   // relative
      {kFilesChosen, "/a\0\0"s, std::nullopt},  // an empty entry
      {kFilesChosen, "/a\0junk"s, std::nullopt},
  };
  for (const auto& [status, output, expected] : cases) {
    EXPECT_EQ(parseChosenFiles(status, output), expected) << status << " " << output;
  }
}

TEST(FileDialog, AcceptListsBecomeNameFilters) {
  widgetsApp();
  // With no usable entry, either because the list is empty or because the type is unknown, the
  // catch-all filter is the only one left, so the user can still pick something.
  EXPECT_THAT(acceptFilters({}), ElementsAre("All files (*)"));
  EXPECT_THAT(acceptFilters({"bogus/type"}), ElementsAre("All files (*)"));
  // Repeats are dropped by exact spelling: the second ".pdf" disappears, but ".PDF" stays as a
  // pattern of its own.
  EXPECT_THAT(acceptFilters({".pdf", ".PDF", ".pdf"}),
              ElementsAre("Accepted files (*.pdf *.PDF)", "All files (*)"));
  // Only a few patterns are looked for in the wildcard's filter, so further image suffixes in it
  // do not break the test.
  const QStringList images = acceptFilters({"image/*"});
  ASSERT_EQ(images.size(), 2);
  EXPECT_TRUE(images[0].contains("*.png") && images[0].contains("*.jpg"))
      << images[0].toStdString();
  // An exact type must not widen to its whole family: image/png brings *.png but not *.jpg, and
  // shares one filter with the plain suffix.
  const QStringList png = acceptFilters({"image/png", ".txt"});
  EXPECT_TRUE(png[0].contains("*.png") && png[0].contains("*.txt") && !png[0].contains("*.jpg"))
      << png[0].toStdString();
}

TEST(FileDialog, TheModeDecidesWhatCanBeChosen) {
  widgetsApp();
  const std::vector<std::pair<FileChoiceMode, QFileDialog::FileMode>> modes = {
      {FileChoiceMode::openOne, QFileDialog::ExistingFile},
      {FileChoiceMode::openMany, QFileDialog::ExistingFiles},
      {FileChoiceMode::folder, QFileDialog::Directory},
  };
  // A new dialog for each mode keeps settings of the previous round from hiding one that
  // configureFileDialog leaves out.
  for (const auto& [mode, fileMode] : modes) {
    QFileDialog dialog;
    configureFileDialog(dialog, {mode, {".txt"}});
    EXPECT_EQ(dialog.fileMode(), fileMode);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog.testOption(QFileDialog::ShowDirsOnly), mode == FileChoiceMode::folder);
  }
}

// The real program, answered through its test hook.
class DialogProgram : public ::testing::Test {
 protected:
  DialogProgram() { widgetsApp(); }
  // The variable belongs to the whole process, so it is removed after each test; otherwise the
  // next one would start with this answer still set.
  ~DialogProgram() override { qunsetenv("QV_FILE_DIALOG_ANSWER"); }

  // Two optionals are nested here: the outer one says whether the callback has run, the inner one
  // whether files were chosen. A cancel therefore ends the wait as well, since answer then holds a
  // value that is itself empty.
  ChosenFiles chooseWith(DialogFileChooser& chooser, const FileDialogRequest& request) {
    std::optional<ChosenFiles> answer;
    chooser.choose(request, [&](ChosenFiles files) { answer = std::move(files); });
    QElapsedTimer timer;
    timer.start();
    // An answer given inside choose() skips the loop; otherwise events are processed until the
    // callback runs or 20 seconds have passed.
    while (!answer && timer.elapsed() < 20000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    EXPECT_TRUE(answer.has_value()) << "no answer";
    // A timeout returns the same value as a cancel, so only the expectation above tells the two
    // apart.
    return answer ? *answer : std::nullopt;
  }

  qv::testing::TempFolder folder_;
};

TEST_F(DialogProgram, AChosenFileACancelAndAProgramThatIsNotThere) {
  const auto file = (folder_.path() / "notes.txt").string();
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // a dialog is asked for it.
  std::ofstream(file) << "hello";
  DialogFileChooser chooser(QV_FILE_DIALOG_PROGRAM);

  qputenv("QV_FILE_DIALOG_ANSWER", QByteArray::fromStdString(file));
  EXPECT_EQ(chooseWith(chooser, {{FileChoiceMode::openOne, {".txt"}}, std::nullopt}),
            ChosenFiles(std::vector<std::string>{file}));

  qputenv("QV_FILE_DIALOG_ANSWER", "cancel");
  EXPECT_EQ(chooseWith(chooser, {{FileChoiceMode::folder, {}}, std::nullopt}), std::nullopt);

  // The variable still says "cancel", but there is no program to read it: the empty answer has to
  // come from the failed start.
  DialogFileChooser missing((folder_.path() / "no-such-program").string());
  EXPECT_EQ(chooseWith(missing, {{FileChoiceMode::openOne, {}}, std::nullopt}), std::nullopt);
}

TEST_F(DialogProgram, OneDialogAtATimeAndAGarbledAnswerIsACancel) {
  // Stand-ins that print a relative path as if chosen: one at once, one that stays open.
  auto standIn = [&](const std::string& name, const std::string& wait) {
    const auto program = folder_.path() / name;
    // The doubled backslash leaves \0 for the shell's printf, which writes the zero byte that ends
    // an entry. The temporary stream is closed by the end of the statement, which matters because
    // Linux refuses to run a file that is still open for writing.
    std::ofstream(program) << "#!/bin/sh\nprintf 'relative\\0'\n" << wait << "exit 0\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    return program.string();
  };
  DialogFileChooser garbled(standIn("garbled", ""));
  // The status is success and the entry is properly ended, so the relative path alone makes this a
  // cancel.
  EXPECT_EQ(chooseWith(garbled, {{FileChoiceMode::openOne, {}}, std::nullopt}), std::nullopt);

  DialogFileChooser chooser(standIn("open", "read line\n"));
  std::optional<ChosenFiles> first;
  chooser.choose({{FileChoiceMode::openOne, {}}, std::nullopt},
                 [&](ChosenFiles files) { first = std::move(files); });
  // The second request is answered at once, with a cancel, while the first stays open.
  EXPECT_EQ(chooseWith(chooser, {{FileChoiceMode::openOne, {}}, std::nullopt}), std::nullopt);
  // The refusal must reach only the second callback. The first request stays unanswered, although
  // its program may already have printed its output.
  EXPECT_FALSE(first.has_value());
}

}  // namespace
}  // namespace qv::desktop
