// The shell's file dialog for desktops without a file-chooser portal: Qt's own dialog in a
// process of its own, so that the shell does without the widget toolkit. The request comes on
// the command line, the chosen paths go to the output (see desktop/qt/file_dialog_protocol.h).

#include <QApplication>
#include <QFileDialog>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "desktop/qt/file_dialog/file_dialog.h"
#include "desktop/qt/file_dialog_protocol.h"
#include "hooks/linux/file_dialog_hooks.h"
#include "toolkit/runtime/log.h"

int main(int argc, char** argv) {
  using namespace qv::desktop;
  qv::runtime::setLogProgramName(kFileDialogProgram);
  FileDialogRequest request;
  try {
    request = parseFileDialogArguments(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    qv::runtime::logLine(e.what());
    return kBadDialogRequest;
  }
  QApplication app(argc, argv);
  QFileDialog dialog;
  configureFileDialog(dialog, request.choice);
  if (request.parentWindow) {
    dialog.winId();
    if (QWindow* parent = QWindow::fromWinId(static_cast<WId>(*request.parentWindow))) {
      dialog.windowHandle()->setTransientParent(parent);
    }
  }
  qv::hooks::answerDialogIfAsked(dialog);
  if (dialog.exec() != QDialog::Accepted) return kDialogCancelled;
  std::vector<std::string> paths;
  for (const auto& file : dialog.selectedFiles()) paths.push_back(file.toStdString());
  if (paths.empty()) return kDialogCancelled;
  const std::string out = chosenFilesOutput(paths);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? kFilesChosen : kDialogCancelled;
}
