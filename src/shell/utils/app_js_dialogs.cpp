#include "shell/utils/app_js_dialogs.h"

namespace qv::shell {

const ui::GlobalKey& appNavigatorKey() {
  static const ui::GlobalKey key;
  return key;
}

}  // namespace qv::shell
