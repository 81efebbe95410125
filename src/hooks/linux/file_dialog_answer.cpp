/*
 * Answers a file dialog from the environment on a later turn of the event loop.
 */
#include <QFileDialog>
#include <QTimer>
#include <cstdlib>

#include "hooks/linux/file_dialog_hooks.h"

namespace qv::hooks {

void answerDialogIfAsked(QFileDialog& dialog) {
  if (const char* answer = std::getenv("QV_FILE_DIALOG_ANSWER")) {
    QTimer::singleShot(0, &dialog, [&dialog, answer = QString(answer)] {
      if (answer == "cancel") return dialog.reject();
      dialog.selectFile(answer);
      // accept is protected in QFileDialog, so it is called by name.
      QMetaObject::invokeMethod(&dialog, "accept");
    });
  }
}

}  // namespace qv::hooks
