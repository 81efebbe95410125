/*
 * Carries clipboard content between the host's UTF-8 strings and Qt's MIME data. Empty HTML is not
 * offered when writing, and absent HTML reads back as an empty string.
 */
#include "desktop/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace qv::desktop {

void QtClipboard::write(const host::ClipboardContent& content) {
  auto* data = new QMimeData;  // the clipboard takes it over
  data->setText(QString::fromStdString(content.text));
  if (!content.html.empty()) data->setHtml(QString::fromStdString(content.html));
  QGuiApplication::clipboard()->setMimeData(data);
}

host::ClipboardContent QtClipboard::read() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr) return {};
  return {data->text().toStdString(), data->hasHtml() ? data->html().toStdString() : ""};
}

}  // namespace qv::desktop
