/*
 * Runs the file-dialog program as a child process and turns its output and exit status into one
 * answer. choose stores the callback, wires the process's signals and starts it; either the
 * finished signal or a failed start then leads to finish, which clears both members before
 * answering. A non-null process_ is what marks a dialog as open.
 */
#include "desktop/qt/dialog_file_chooser.h"
#include "toolkit/runtime/log.h"

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <system_error>

namespace qv::desktop {

DialogFileChooser::DialogFileChooser(std::string program) : program_(std::move(program)) {}

DialogFileChooser::~DialogFileChooser() {
  chosen_ = nullptr;
  if (process_) {
    // Disconnected before the kill, since waitForFinished can emit finished and so run the handler
    // on an object being destroyed. The wait lasts at most one second.
    process_->disconnect();
    process_->kill();
    process_->waitForFinished(1000);
  }
}

std::string DialogFileChooser::besideThisProgram() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  // Without the link the bare name is returned, which QProcess looks up in PATH.
  if (error) return kFileDialogProgram;
  return (self.parent_path() / kFileDialogProgram).string();
}

void DialogFileChooser::choose(const FileDialogRequest& request,
                               std::function<void(ChosenFiles)> chosen) {
  if (process_) {
    runtime::log("a file dialog is already open");
    // The refused request is answered before choose returns; the open dialog keeps its own
    // callback.
    chosen(std::nullopt);
    return;
  }
  chosen_ = std::move(chosen);
  process_ = std::make_unique<QProcess>();
  process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QObject::connect(process_.get(), &QProcess::readyReadStandardOutput, process_.get(), [this] {
    if (process_->bytesAvailable() > static_cast<qint64>(kMaxOutputBytes)) {
      runtime::log("the file dialog said too much");
      // The kill ends in finished with CrashExit, so the answer is a cancel given by that handler.
      process_->kill();
    }
  });
  QObject::connect(process_.get(), &QProcess::finished, process_.get(),
                   [this](int exitCode, QProcess::ExitStatus status) {
                     const QByteArray output = process_->readAllStandardOutput();
                     ChosenFiles files;
                     // The size is checked again because the last output may arrive together with
                     // the exit.
                     if (status == QProcess::NormalExit &&
                         output.size() <= static_cast<qsizetype>(kMaxOutputBytes)) {
                       files = parseChosenFiles(
                           exitCode, std::string_view(output.constData(),
                                                      static_cast<std::size_t>(output.size())));
                       if (!files && exitCode == kFilesChosen) {
                         runtime::log("the file dialog's answer was not a list of paths");
                       }
                     }
                     finish(std::move(files));
                   });
  QObject::connect(process_.get(), &QProcess::errorOccurred, process_.get(),
                   [this](QProcess::ProcessError error) {
                     // A program that never starts emits no finished signal, so it is answered
                     // here; after a crash, finished still follows.
                     if (error != QProcess::FailedToStart) return;
                     runtime::log("the file dialog ", program_, " did not start");
                     finish(std::nullopt);
                   });
  QStringList args;
  for (const auto& a : fileDialogArguments(request)) args << QString::fromStdString(a);
  process_->start(QString::fromStdString(program_), args);
}

void DialogFileChooser::finish(ChosenFiles files) {
  // Ended in a later turn: this runs inside one of the process's own signals.
  if (process_) process_.release()->deleteLater();
  // The callback is taken out before it runs, so it may call choose again at once.
  if (auto chosen = std::exchange(chosen_, nullptr)) chosen(std::move(files));
}

}  // namespace qv::desktop
