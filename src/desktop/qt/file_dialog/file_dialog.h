#pragma once

#include <QStringList>
#include <string>
#include <vector>

#include "desktop/qt/portal_file_chooser.h"

class QFileDialog;

namespace qv::desktop {

// The name filters for a page's accept list: one filter of every accepted pattern (".pdf"
// gives *.pdf, a MIME type its known patterns, "image/*" those of every image type) and one
// of all files; only the latter for an empty list.
QStringList acceptFilters(const std::vector<std::string>& accept);

// Sets the dialog up for the choice: one existing file, several, or a folder.
void configureFileDialog(QFileDialog& dialog, const FileChoice& choice);

}  // namespace qv::desktop
