#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qv::desktop {

// Finds a file of the program's tree (an asset or the icon font) given by its path relative to
// the top of the tree. Looks under the executable's folder and each of its parents: the
// installed program's folder, or the checkout a build folder lies in.
std::optional<std::filesystem::path> findResource(const std::filesystem::path& relative);
// The file at root/relative, when relative stays inside root and the file exists.
std::optional<std::filesystem::path> findUnder(const std::filesystem::path& root,
                                               const std::filesystem::path& relative);

// The rounded Material icon font, relative to the installed program's folder and to the top
// of a checkout (where setup puts it); the installed place is tried first.
inline constexpr const char* kInstalledIconFontPath = "fonts/material-icons-round.woff2";
inline constexpr const char* kIconFontPath = ".cache/fonts/material-icons-round.woff2";
// The family name the icon font registers under.
inline constexpr const char* kIconFontFamily = "Material Icons Round";

enum class IconFontStatus { loaded, missing, unreadable };

struct IconFontLoad {
  IconFontStatus status = IconFontStatus::missing;
  std::string message;  // for the console when not loaded
};

// Registers the icon font with Qt's font database once per process; later calls return the
// first outcome. Needs a QGuiApplication.
const IconFontLoad& loadIconFont();

}  // namespace qv::desktop
