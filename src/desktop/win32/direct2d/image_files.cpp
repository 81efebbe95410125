/*
 * Decodes image files into WIC bitmaps, copies pixels out of them into plain vectors, and writes
 * PNG files. readPng is decodeImageFile followed by readPixels. The COM calls are chained with ||,
 * which stops at the first failure, so no step uses an interface that an earlier step failed to
 * make.
 */
#include "desktop/win32/direct2d/image_files.h"

#include <system_error>

#include "toolkit/runtime/errors.h"

namespace qv::direct2d {
namespace fs = std::filesystem;

ComPtr<IWICBitmap> decodeImageFile(IWICImagingFactory& wic, const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) throw Error("image file not found: " + file.string());
  // Each object reads from the one before it: decoder, first frame, converter. The pixels are
  // pulled through that chain when the bitmap is made with WICBitmapCacheOnLoad, after which the
  // bitmap no longer needs the others.
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  ComPtr<IWICBitmap> bitmap;
  // Decoded into memory at once, so that a broken file fails here and the file is let go.
  if (FAILED(wic.CreateDecoderFromFilename(file.wstring().c_str(), nullptr, GENERIC_READ,
                                           WICDecodeMetadataCacheOnDemand, decoder.put())) ||
      FAILED(decoder->GetFrame(0, frame.put())) ||
      FAILED(wic.CreateFormatConverter(converter.put())) ||
      FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA,
                                   WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom)) ||
      FAILED(wic.CreateBitmapFromSource(converter.get(), WICBitmapCacheOnLoad, bitmap.put()))) {
    throw Error("image file " + file.string() + " could not be decoded");
  }
  return bitmap;
}

BgraImage readPixels(IWICBitmapSource& source) {
  UINT w = 0, h = 0;
  throwIfFailed(source.GetSize(&w, &h), "reading an image's size");
  BgraImage image{static_cast<int>(w), static_cast<int>(h), {}};
  image.pixels.resize(static_cast<std::size_t>(w) * h);
  // The null rectangle means the whole image. One word holds one pixel, so a 100x50 image has 5000
  // words, 400 bytes per row and 20000 bytes in all.
  throwIfFailed(source.CopyPixels(nullptr, w * 4, static_cast<UINT>(image.pixels.size() * 4),
                                  reinterpret_cast<BYTE*>(image.pixels.data())),
                "reading an image's pixels");
  return image;
}

BgraImage readPng(IWICImagingFactory& wic, const fs::path& file) {
  // The temporary pointer lives until the end of the full expression, so the bitmap stays alive
  // throughout the copy.
  return readPixels(*decodeImageFile(wic, file));
}

void writePng(IWICImagingFactory& wic, const BgraImage& image, const fs::path& file) {
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  // SetPixelFormat takes this in and out: an encoder may put another format in its place, which is
  // why it is compared again afterwards.
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  const UINT stride = static_cast<UINT>(image.width) * 4;
  // The size checks come first because WritePixels reads stride * height bytes from the buffer: a
  // 2x2 image must hold 4 words, read as two rows of 8 bytes. The frame has to be committed before
  // the encoder, and both before the PNG is complete.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height ||
      FAILED(wic.CreateStream(stream.put())) ||
      FAILED(stream->InitializeFromFilename(file.wstring().c_str(), GENERIC_WRITE)) ||
      FAILED(wic.CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.put())) ||
      FAILED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(frame.put(), nullptr)) || FAILED(frame->Initialize(nullptr)) ||
      FAILED(frame->SetSize(static_cast<UINT>(image.width), static_cast<UINT>(image.height))) ||
      FAILED(frame->SetPixelFormat(&format)) || format != GUID_WICPixelFormat32bppBGRA ||
      FAILED(frame->WritePixels(
          static_cast<UINT>(image.height), stride, stride * static_cast<UINT>(image.height),
          reinterpret_cast<BYTE*>(const_cast<std::uint32_t*>(image.pixels.data())))) ||
      FAILED(frame->Commit()) || FAILED(encoder->Commit())) {
    throw Error("could not write the PNG " + file.string());
  }
}

}  // namespace qv::direct2d
