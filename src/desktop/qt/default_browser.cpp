/*
 * Parses an address strictly and passes it to the desktop only when its scheme is http or https.
 */
#include "desktop/qt/default_browser.h"

#include <QDesktopServices>
#include <QUrl>

namespace qv::desktop {

bool openInDefaultBrowser(const std::string& url) {
  QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  // QUrl lower-cases the scheme, so HTTPS matches too.
  if (!parsed.isValid() || (parsed.scheme() != "http" && parsed.scheme() != "https")) {
    return false;
  }
  return QDesktopServices::openUrl(parsed);
}

}  // namespace qv::desktop
