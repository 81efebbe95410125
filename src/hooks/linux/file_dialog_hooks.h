#pragma once

class QFileDialog;

namespace qv::hooks {

// In the test flavours, QV_FILE_DIALOG_ANSWER answers the dialog once it shows: a path to
// choose, or "cancel". The release flavour's does nothing.
void answerDialogIfAsked(QFileDialog& dialog);

}  // namespace qv::hooks
