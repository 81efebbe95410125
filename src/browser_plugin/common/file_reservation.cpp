/*
 * Finds a free name for a download by trying the plain name, then numbered ones, through
 * createNew. Creating the file is itself the test for a free name, so no other program can take it
 * between a check and the creation.
 */
#include "browser_plugin/common/file_reservation.h"

#include "toolkit/runtime/errors.h"

namespace qv::browser_plugin {
namespace {

constexpr int kMaxNumbered = 9999;

}  // namespace

std::string reserveFileName(const std::string& folder, const std::string& suggested,
                            FileNames names, const CreateNewFile& createNew) {
  const std::string plain = plainFileName(suggested, names);
  auto dot = plain.rfind('.');
  // "archive.tar.gz" numbers as "archive (1).tar.gz".
  if (dot != std::string::npos && dot > 4 && plain.compare(dot - 4, 4, ".tar") == 0) dot -= 4;
  // A leading dot starts no extension: ".profile" numbers as ".profile (1)", not " (1).profile".
  const std::string stem = dot == std::string::npos || dot == 0 ? plain : plain.substr(0, dot);
  const std::string extension = dot == std::string::npos || dot == 0 ? "" : plain.substr(dot);
  for (int n = 0; n <= kMaxNumbered; ++n) {
    const std::string name = n == 0 ? plain : stem + " (" + std::to_string(n) + ")" + extension;
    if (auto path = createNew(name)) return *path;
  }
  throw Error("Every numbered name of " + plain + " is taken in " + folder);
}

}  // namespace qv::browser_plugin
