#include "desktop/qt/dragged_files.h"

#include <QByteArray>
#include <QMimeData>
#include <QString>
#include <QUrl>

#include "host/file_drag.h"

namespace qv::desktop {
namespace {

// The path the URL names, byte for byte; none unless it is a file of this machine that a page
// may be given.
std::optional<std::string> localPath(const QUrl& url) {
  if (!url.isValid() || !url.isLocalFile() || url.hasQuery() || url.hasFragment()) return {};
  if (!url.host().isEmpty() && url.host().compare("localhost", Qt::CaseInsensitive) != 0) {
    return {};
  }
  // Decoded to bytes, not text: a file's name is bytes, whatever its URL's escapes say.
  const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  if (!path.startsWith('/') || path.contains('\0') ||
      static_cast<std::size_t>(path.size()) > host::kMaxDraggedPathBytes) {
    return {};
  }
  // The engine's messages are UTF-8 text: a name in another encoding cannot reach it intact.
  if (QString::fromUtf8(path).toUtf8() != path) return {};
  return path.toStdString();
}

}  // namespace

std::vector<std::string> draggedFiles(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return {};
  std::vector<std::string> paths;
  for (const QUrl& url : data->urls()) {
    auto path = localPath(url);
    if (!path) continue;
    if (paths.size() == host::kMaxDraggedFiles) return {};
    paths.push_back(std::move(*path));
  }
  return paths;
}

}  // namespace qv::desktop
