#include "desktop/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace qv::desktop {

void writeClipboard(const std::string& text, const std::string& html) {
  auto* data = new QMimeData;  // the clipboard takes it over
  data->setText(QString::fromStdString(text));
  if (!html.empty()) data->setHtml(QString::fromStdString(html));
  QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace qv::desktop
