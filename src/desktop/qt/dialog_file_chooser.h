#pragma once

#include <functional>
#include <memory>
#include <string>

#include "desktop/qt/file_dialog_protocol.h"

class QProcess;

namespace qv::desktop {

// Qt's own file dialog for desktops without a file-chooser portal, shown by the file-dialog
// program beside the shell's: the shell itself stays free of the widget toolkit, which would
// cost every start for a dialog few starts show. UI thread only.
class DialogFileChooser {
 public:
  explicit DialogFileChooser(std::string program);
  // A dialog still open is closed, and nobody hears of it.
  ~DialogFileChooser();
  DialogFileChooser(const DialogFileChooser&) = delete;
  DialogFileChooser& operator=(const DialogFileChooser&) = delete;

  // `chosen` is called once, on the UI thread. One dialog at a time: a request while one is
  // open is a cancel, as is a program that cannot start or answers out of turn.
  void choose(const FileDialogRequest& request, std::function<void(ChosenFiles)> chosen);

  // The program beside this process's own executable.
  static std::string besideThisProgram();

  // More than this on the program's output is not an answer.
  static constexpr std::size_t kMaxOutputBytes = 4 << 20;

 private:
  void finish(ChosenFiles files);

  std::string program_;
  std::unique_ptr<QProcess> process_;
  std::function<void(ChosenFiles)> chosen_;
};

}  // namespace qv::desktop
