/*
 * Prepares a QFileDialog for opening files or a folder. configureFileDialog sets the mode, the
 * start directory and, for files, the name filters that acceptFilters builds from the accept list
 * through Qt's MIME database.
 */
#include "desktop/qt/file_dialog/file_dialog.h"

#include <QFileDialog>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace qv::desktop {
namespace {

constexpr char kAllFiles[] = "All files (*)";

void addPatterns(const QMimeType& type, QStringList& patterns) {
  for (const auto& glob : type.globPatterns()) {
    if (!patterns.contains(glob)) patterns << glob;
  }
}

}  // namespace

QStringList acceptFilters(const std::vector<std::string>& accept) {
  QStringList patterns;
  QMimeDatabase types;
  for (const auto& entry : accept) {
    const QString text = QString::fromStdString(entry);
    if (text.startsWith('.') && text.size() > 1) {
      const QString glob = "*" + text;
      if (!patterns.contains(glob)) patterns << glob;
    } else if (text.endsWith("/*")) {
      const QString group = text.left(text.size() - 1);
      for (const auto& type : types.allMimeTypes()) {
        if (type.name().startsWith(group)) addPatterns(type, patterns);
      }
    } else if (auto type = types.mimeTypeForName(text); type.isValid()) {
      addPatterns(type, patterns);
    }
  }
  // Also reached when no entry gave a pattern, so a list of unknown types still leaves files to
  // choose.
  if (patterns.isEmpty()) return {kAllFiles};
  return {"Accepted files (" + patterns.join(' ') + ")", kAllFiles};
}

void configureFileDialog(QFileDialog& dialog, const FileChoice& choice) {
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  switch (choice.mode) {
    case FileChoiceMode::openOne:
      dialog.setFileMode(QFileDialog::ExistingFile);
      break;
    case FileChoiceMode::openMany:
      dialog.setFileMode(QFileDialog::ExistingFiles);
      break;
    case FileChoiceMode::folder:
      dialog.setFileMode(QFileDialog::Directory);
      dialog.setOption(QFileDialog::ShowDirsOnly);
      break;
  }
  // A folder choice shows directories only, so its accept list is not used.
  if (choice.mode != FileChoiceMode::folder) dialog.setNameFilters(acceptFilters(choice.accept));
  dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
}

}  // namespace qv::desktop
