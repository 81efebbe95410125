// First of all: the DirectWrite interface ids below are defined here, no library has them.
#include <initguid.h>

#include "desktop/win32/direct2d/font_collection.h"

#include <system_error>

#include "platform/windows/com_object.h"
#include "platform/windows/wide_text.h"
#include "toolkit/runtime/errors.h"

namespace qv::direct2d {
namespace fs = std::filesystem;
namespace {

// Hands DirectWrite the files of one collection, one after the other.
class FileEnumerator final
    : public com::ComObject<IDWriteFontFileEnumerator, IID_IDWriteFontFileEnumerator> {
 public:
  // Holds references only: the factory and the list, which belongs to the FontCollection, must
  // outlive the enumerator.
  FileEnumerator(IDWriteFactory& factory, const std::vector<fs::path>& files)
      : factory_(factory), files_(files) {}

  // The position starts before the first file, so each call steps forward first. With four files,
  // four calls set hasCurrent and the fifth leaves it FALSE; reaching the end is S_OK, not an
  // error.
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* hasCurrent) override {
    current_.reset();
    *hasCurrent = FALSE;
    if (next_ >= files_.size()) return S_OK;
    // next_ moves on even when the call fails, so a file that fails is not tried again.
    const HRESULT hr = factory_.CreateFontFileReference(files_[next_++].wstring().c_str(), nullptr,
                                                        current_.put());
    if (SUCCEEDED(hr)) *hasCurrent = TRUE;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE GetCurrentFontFile(IDWriteFontFile** file) override {
    // There is no current file before the first MoveNext, after the end, or after a failed step.
    if (!current_) return E_FAIL;
    // The caller releases the pointer it gets, so it needs a reference besides the one current_
    // holds.
    current_->AddRef();
    *file = current_.get();
    return S_OK;
  }

 private:
  IDWriteFactory& factory_;
  const std::vector<fs::path>& files_;
  std::size_t next_ = 0;
  ComPtr<IDWriteFontFile> current_;
};

// The collection's key is unused: each collection has a loader of its own.
class FileListLoader final
    : public com::ComObject<IDWriteFontCollectionLoader, IID_IDWriteFontCollectionLoader> {
 public:
  explicit FileListLoader(const std::vector<fs::path>& files) : files_(files) {}

  HRESULT STDMETHODCALLTYPE CreateEnumeratorFromKey(IDWriteFactory* factory, const void*, UINT32,
                                                    IDWriteFontFileEnumerator** out) override {
    *out = new (std::nothrow) FileEnumerator(*factory, files_);
    // Memory failure becomes an HRESULT, since a C++ exception must not cross a COM call.
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
  }

 private:
  const std::vector<fs::path>& files_;
};

// Tests one file by itself, so that the error can name it; the HRESULT from building the whole
// collection could not tell which file was at fault.
void checkReadable(IDWriteFactory& factory, const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) throw Error("font file not found: " + file.string());
  ComPtr<IDWriteFontFile> reference;
  BOOL supported = FALSE;
  DWRITE_FONT_FILE_TYPE fileType{};
  DWRITE_FONT_FACE_TYPE faceType{};
  UINT32 faces = 0;
  // The order matters: reference is used only once its creation succeeded.
  if (FAILED(factory.CreateFontFileReference(file.wstring().c_str(), nullptr, reference.put())) ||
      FAILED(reference->Analyze(&supported, &fileType, &faceType, &faces)) || !supported ||
      faces == 0) {
    throw Error("font file " + file.string() + " is not a font DirectWrite can read");
  }
}

}  // namespace

std::vector<fs::path> shippedFontFiles(const fs::path& folder) {
  return {folder / "Roboto-Regular.ttf", folder / "Roboto-Medium.ttf", folder / "Roboto-Bold.ttf",
          folder / "material-icons-round.ttf"};
}

FontCollection::FontCollection(IDWriteFactory& factory, std::vector<fs::path> files)
    : factory_(factory), files_(std::move(files)) {
  // Reads the member, as the parameter has been moved from. The loader below likewise refers to
  // files_, which must stay unchanged while the loader is in use.
  for (const fs::path& file : files_) checkReadable(factory_, file);
  loader_ = ComPtr<IDWriteFontCollectionLoader>::adopt(new FileListLoader(files_));
  throwIfFailed(factory_.RegisterFontCollectionLoader(loader_.get()),
                "registering the font loader");
  const char key = 0;
  const HRESULT hr =
      factory_.CreateCustomFontCollection(loader_.get(), &key, sizeof key, collection_.put());
  if (FAILED(hr)) {
    // The destructor does not run when the constructor throws, so the loader has to be
    // unregistered here or the factory would keep it, with its reference to a list that is gone.
    factory_.UnregisterFontCollectionLoader(loader_.get());
    throwIfFailed(hr, "loading the fonts");
  }
}

FontCollection::~FontCollection() {
  // The collection goes before the loader it was built from. The factory must still be alive at
  // this point.
  collection_.reset();
  factory_.UnregisterFontCollectionLoader(loader_.get());
}

// DirectWrite reports an unknown family through exists, with a successful HRESULT, so both are
// tested. A failed lookup counts as absent.
bool FontCollection::hasFamily(const std::wstring& family) const {
  UINT32 index = 0;
  BOOL exists = FALSE;
  return SUCCEEDED(collection_->FindFamilyName(family.c_str(), &index, &exists)) && exists;
}

void FontCollection::requireFamily(const std::wstring& family) const {
  if (hasFamily(family)) return;
  std::string names;
  for (const fs::path& file : files_) names += (names.empty() ? "" : ", ") + file.string();
  throw Error("font family " + platform::windows_platform::utf8FromWide(family) +
              " is in none of the font files (" + names + ")");
}

}  // namespace qv::direct2d
