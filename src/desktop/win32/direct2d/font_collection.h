#pragma once

#include <dwrite.h>

#include <filesystem>
#include <string>
#include <vector>

#include "desktop/win32/direct2d/com_ptr.h"

namespace qv::direct2d {

// The family name the rounded Material icon font registers under.
inline constexpr const wchar_t* kIconFontFamily = L"Material Icons Round";

// The font files the program ships in folder (beside its exe): Roboto in the weights the
// theme uses, and the icon font as TTF.
std::vector<std::filesystem::path> shippedFontFiles(const std::filesystem::path& folder);

// Font files loaded into a DirectWrite collection of the program's own, so that text looks
// the same whatever fonts the machine has installed.
class FontCollection {
 public:
  // Throws qv::Error naming the first file that is missing or is no font DirectWrite reads.
  FontCollection(IDWriteFactory& factory, std::vector<std::filesystem::path> files);
  ~FontCollection();
  FontCollection(const FontCollection&) = delete;
  FontCollection& operator=(const FontCollection&) = delete;

  IDWriteFontCollection& collection() const { return *collection_; }
  bool hasFamily(const std::wstring& family) const;
  // Throws qv::Error naming the family and the files when none of them provides it.
  void requireFamily(const std::wstring& family) const;

 private:
  IDWriteFactory& factory_;
  std::vector<std::filesystem::path> files_;
  ComPtr<IDWriteFontCollectionLoader> loader_;
  ComPtr<IDWriteFontCollection> collection_;
};

}  // namespace qv::direct2d
