/*
 * Finds files of the program by climbing from the running executable's folder, and registers the
 * icon font it finds that way with Qt. Each lookup goes through the same check that a relative
 * path stays inside its root. Failures come back as an empty optional, or for the font as a status
 * with a message, not as exceptions of this code's own.
 */
#include "desktop/qt/resources.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QStringList>
#include <system_error>
#include <vector>

#include "desktop/common/asset_paths.h"

namespace qv::desktop {
namespace fs = std::filesystem;

namespace {

std::vector<fs::path> searchRoots() {
  std::vector<fs::path> roots;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Nearest folder first: /a/b/prog gives /a/b, /a and /, so a file beside the program wins over
    // one higher up.
    for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
      roots.push_back(dir);
      // The root's parent is the root itself, so the test for an empty path alone would not end
      // the loop.
      if (dir == dir.root_path()) break;
    }
  }
  return roots;
}

std::optional<fs::path> findIconFont() {
  if (auto installed = findResource(kInstalledIconFontPath)) return installed;
  return findResource(kIconFontPath);
}

IconFontLoad registerIconFont() {
  const std::optional<fs::path> found = findIconFont();
  if (!found) {
    return {IconFontStatus::missing,
            std::string("icon font not found: no ") + kInstalledIconFontPath +
                " beside the program and no " + kIconFontPath +
                " in its tree; reinstall the package, or in a checkout run scripts/setup. Icons "
                "will not be drawn."};
  }
  const fs::path& file = *found;
  int id = QFontDatabase::addApplicationFont(QString::fromStdString(file.string()));
  // A file that loads but brings another family counts as unreadable too, since text is matched to
  // fonts by family name.
  if (id < 0 || !QFontDatabase::applicationFontFamilies(id).contains(kIconFontFamily)) {
    return {IconFontStatus::unreadable, "icon font " + file.string() + " could not be loaded as " +
                                            kIconFontFamily +
                                            "; run scripts/setup again. Icons will not be drawn."};
  }
  return {IconFontStatus::loaded, {}};
}

}  // namespace

std::optional<fs::path> findUnder(const fs::path& root, const fs::path& relative) {
  if (!staysInsideAssets(relative)) return std::nullopt;
  std::error_code ec;
  fs::path candidate = root / relative;
  if (fs::is_regular_file(candidate, ec)) return candidate;
  return std::nullopt;
}

std::optional<fs::path> findResource(const fs::path& relative) {
  for (const fs::path& root : searchRoots()) {
    if (auto found = findUnder(root, relative)) return found;
  }
  return std::nullopt;
}

const IconFontLoad& loadIconFont() {
  // A failure is kept as well: a font put in place later is not seen until the program restarts.
  static const IconFontLoad outcome = registerIconFont();
  return outcome;
}

}  // namespace qv::desktop
