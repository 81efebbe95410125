/*
 * Puts text, with HTML beside it if given, on Qt's application clipboard as one item, and reads
 * both back as UTF-8.
 */
#include "desktop/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace qv::desktop {

void writeClipboard(const std::string& text, const std::string& html) {
  auto* data = new QMimeData;  // the clipboard takes it over
  data->setText(QString::fromStdString(text));
  // Empty HTML is left out, so that hasHtml() does not report a format without content.
  if (!html.empty()) data->setHtml(QString::fromStdString(html));
  QGuiApplication::clipboard()->setMimeData(data);
}

ClipboardText readClipboard() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr) return {};
  return {data->text().toStdString(), data->hasHtml() ? data->html().toStdString() : ""};
}

}  // namespace qv::desktop
