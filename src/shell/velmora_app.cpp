#include "shell/velmora_app.h"

#include "shell/screens/web_app_screen.h"
#include "shell/utils/app_js_dialogs.h"
#include "toolkit/theme/theme.h"
#include "toolkit/ui/navigator.h"

namespace qv::shell {

ui::ElementPtr VelmoraApp::build(ui::BuildScope&) const {
  // Light whatever the system's appearance; it never changes while the process runs.
  static const auto theme = std::make_shared<const theme::ThemeData>(theme::lightTheme(kThemeSeed));
  static const ui::ElementPtr home = ui::make<WebAppScreen>();
  return ui::make<ui::ApplicationFrame>(
      kApplicationTitle, theme, std::vector<ui::Locale>{{"en", "US"}}, appNavigatorKey(), home);
}

}  // namespace qv::shell
