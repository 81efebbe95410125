/*
 * Gives a test its own directory: the constructor creates one under a random name, path() and
 * operator/ hand out locations in it, and the destructor deletes the tree.
 */
#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace qv::testing {

// A fresh folder under the system's temporary folder, removed with its contents.
class TempFolder {
 public:
  explicit TempFolder(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
      const auto candidate = base / ("qv-test-" + std::to_string(random() % 1000000000000));
      std::error_code ec;
      // False means either an error or a name that already exists, so only a directory made by
      // this very call is adopted and later deleted.
      if (std::filesystem::create_directory(candidate, ec)) {
        path_ = candidate;
        return;
      }
    }
    throw std::runtime_error("cannot create a temporary folder under " + base.string());
  }
  ~TempFolder() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace qv::testing
