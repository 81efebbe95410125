/*
 * Leaves the dialog for the user and reads no environment.
 */
#include "hooks/linux/file_dialog_hooks.h"

namespace qv::hooks {

void answerDialogIfAsked(QFileDialog&) {}

}  // namespace qv::hooks
