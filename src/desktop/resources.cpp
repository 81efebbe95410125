/*
 * Finds files that ship with the program by trying a list of root folders in order, and registers
 * the icon font with Qt from there. findResource takes the roots from searchRoots and leaves the
 * test of each to findUnder; the first hit wins. loadIconFont does its work once per process and
 * keeps the outcome, failure included, so a font that turns up later is noticed only after a
 * restart.
 */
#include "desktop/resources.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QStringList>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace qv::desktop {
namespace fs = std::filesystem;

namespace {

// The order is the priority. For a program at /opt/qv/bin/app the walk adds /opt/qv/bin, /opt/qv,
// /opt and /, after QV_RESOURCE_ROOT and before the source tree.
std::vector<fs::path> searchRoots() {
  std::vector<fs::path> roots;
  if (const char* env = std::getenv("QV_RESOURCE_ROOT"); env != nullptr && *env != '\0') {
    roots.emplace_back(env);
  }
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
      roots.push_back(dir);
      // The parent of "/" is "/" again, so without this the loop would not end.
      if (dir == dir.root_path()) break;
    }
  }
#ifdef QV_SOURCE_DIR
  roots.emplace_back(QV_SOURCE_DIR);
#endif
  return roots;
}

IconFontLoad registerIconFont() {
  fs::path file;
  if (const char* env = std::getenv("QV_ICON_FONT"); env != nullptr && *env != '\0') {
    file = env;
  } else if (auto found = findResource(kIconFontPath)) {
    file = *found;
  } else {
    return {IconFontStatus::missing,
            std::string("icon font not found: no ") + kIconFontPath +
                " beside the program or in its source tree; run scripts/setup to fetch it "
                "(or point QV_ICON_FONT at the file). Icons will not be drawn."};
  }
  int id = QFontDatabase::addApplicationFont(QString::fromStdString(file.string()));
  if (id < 0 || !QFontDatabase::applicationFontFamilies(id).contains(kIconFontFamily)) {
    return {IconFontStatus::unreadable, "icon font " + file.string() + " could not be loaded as " +
                                            kIconFontFamily +
                                            "; run scripts/setup again. Icons will not be drawn."};
  }
  return {IconFontStatus::loaded, {}};
}

}  // namespace

std::optional<fs::path> findUnder(const fs::path& root, const fs::path& relative) {
  // Only paths inside the tree: a name never reaches outside it.
  if (relative.empty() || relative.is_absolute()) return std::nullopt;
  for (const fs::path& part : relative) {
    // Whole components are compared: "a..b" passes, "a/../b" is refused although it would stay
    // inside.
    if (part == "..") return std::nullopt;
  }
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
  static const IconFontLoad outcome = registerIconFont();
  return outcome;
}

}  // namespace qv::desktop
