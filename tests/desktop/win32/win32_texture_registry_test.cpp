/*
 * Feeds 2 by 2 frames into a texture registry and checks what a painter gets back: the pixel
 * layout, the serials and how long the pixels live. Each test registers an id, publishes under it
 * and reads through newestFrame. Two of them close the painting with paintEnded. The fixture
 * counts the registry's requests, which the first test reads once the loop has run.
 */
#include "desktop/win32/win32_texture_registry.h"

#include <gtest/gtest.h>

#include "toolkit/runtime/test_loop.h"

namespace qv::desktop {
namespace {

// Two pixels of four bytes give the stride of 8, and two rows give 16 bytes. Blue lands at offsets
// 0, 4, 8 and 12, and all other bytes stay 0.
host::Frame solid(std::uint8_t blue, host::PixelFormat format = host::PixelFormat::bgrx8888) {
  host::Frame f;
  f.width = 2;
  f.height = 2;
  f.stride = 8;
  f.format = format;
  f.pixels = std::vector<std::uint8_t>(16, 0);
  for (int i = 0; i < 4; ++i) f.pixels[i * 4] = blue;
  return f;
}

class Win32Textures : public ::testing::Test {
 protected:
  runtime::TestLoop loop_;
  int requests_ = 0;
  // The callback writes requests_, so the counter and the loop are declared first and outlive the
  // registry.
  Win32TextureRegistry textures_{loop_, [this] { ++requests_; }};
};

TEST_F(Win32Textures, ThePainterReadsTheNewestFrameAsPremultipliedBgra) {
  const auto id = textures_.registerTexture();
  EXPECT_FALSE(textures_.newestFrame(id));
  EXPECT_FALSE(textures_.newestFrame(id + 100));
  host::Frame rgba = solid(0);
  rgba.format = host::PixelFormat::rgba8888;
  for (int i = 0; i < 4; ++i) {
    rgba.pixels[i * 4] = 0xff;      // red
    rgba.pixels[i * 4 + 3] = 0x80;  // half covered
  }
  textures_.publish(id, std::move(rgba));
  loop_.runUntilIdle();
  EXPECT_EQ(requests_, 1);
  const auto frame = textures_.newestFrame(id);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 2);
  EXPECT_EQ(frame->height, 2);
  EXPECT_EQ(frame->stride, 8);
  EXPECT_NE(frame->serial, 0u);
  const std::uint8_t* p = frame->pixels + frame->stride + 4;  // pixel (1, 1)
  // Red 0xff at coverage 0x80 premultiplies to 0x80 and moves from byte 0 to byte 2.
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[2], 0x80);
  EXPECT_EQ(p[3], 0x80);
}

TEST_F(Win32Textures, AFrameBeingPaintedStaysWholeUntilThePaintEnds) {
  const auto id = textures_.registerTexture();
  textures_.publish(id, solid(7));
  const auto painting = textures_.newestFrame(id);
  ASSERT_TRUE(painting);
  textures_.publish(id, solid(9));  // a newer frame arrives meanwhile
  textures_.unregisterTexture(id);  // and the texture goes
  EXPECT_EQ(painting->pixels[0], 7);
  EXPECT_EQ(painting->pixels[12], 7);
  EXPECT_FALSE(textures_.newestFrame(id));
  textures_.paintEnded();
}

TEST_F(Win32Textures, NewFramesHaveNewSerials) {
  const auto id = textures_.registerTexture();
  textures_.publish(id, solid(1));
  const auto first = textures_.newestFrame(id);
  // The pixels are the same as before, so only the serial can tell the two frames apart.
  textures_.publish(id, solid(1));
  const auto second = textures_.newestFrame(id);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->serial, second->serial);
  textures_.paintEnded();
}

}  // namespace
}  // namespace qv::desktop
