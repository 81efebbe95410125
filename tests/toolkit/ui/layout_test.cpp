/*
 * Element trees are laid out and painted in a Tester, and the resulting rectangles and paint
 * operations are compared with numbers worked out for an 800 by 600 window. Two helper trees, a
 * loading overlay and an error overlay, serve several tests. Fake images, safe areas and themes
 * are set before the first frame, since layout reads them there. Where a look comes from the
 * theme, the expected value is computed with the same theme functions, so a change of style does
 * not break the test. The last test checks the text measurer on its own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "probe.h"
#include "toolkit/testing/tester.h"
#include "toolkit/theme/theme.h"
#include "toolkit/ui/ui.h"

namespace qv::ui::test {
namespace {

using graphics::Color;
using graphics::Rect;
using qv::testing::byText;
using qv::testing::byType;
using qv::testing::Tester;
using ::testing::SizeIs;

ElementPtr loadingOverlay() {
  return make<ColorBox>(
      Color{0xFF000000},
      make<Centered>(make<VerticalGroup>(std::vector<ElementPtr>{
          make<ImageAsset>("assets/branding/logo_dark.png", 220), Box::gap(0, 28),
          make<Box>(28.0, 28.0, make<ProgressSpinner>(Color{0xFF2F6BFF}, 2.5))})));
}

TEST(Layout, ImageKeepsItsAspectRatioAndTheGroupCentresItsChildren) {
  Tester t(loadingOverlay());
  // The image's own size is 440 by 110. Fitted to the width of 220 it becomes 55 tall, which the
  // group height below builds on. It must be known before the frame that lays the image out.
  t.host().images["assets/branding/logo_dark.png"] = {440, 110};
  t.pumpFrame();
  auto images = t.ops<graphics::DrawImage>();
  ASSERT_THAT(images, SizeIs(1));
  // The group is 55 + 28 + 28 = 111 tall, centred in 600: top at 244.5.
  EXPECT_EQ(images[0].box, (Rect{290, 244.5, 220, 55}));
  auto arcs = t.ops<graphics::DrawArc>();
  ASSERT_THAT(arcs, SizeIs(1));
  // The spinner's 28 by 28 box starts at x (800 - 28) / 2 = 386 and y 244.5 + 55 + 28 = 327.5. The
  // arc is inset by half its stroke, 1.25, on each side, which leaves 28 - 2.5 = 25.5.
  EXPECT_EQ(arcs[0].box, (Rect{386 + 1.25, 327.5 + 1.25, 25.5, 25.5})) << "stroke inside the box";
  EXPECT_EQ(arcs[0].strokeWidth, 2.5);
  EXPECT_EQ(arcs[0].color, Color{0xFF2F6BFF});
  EXPECT_EQ(t.ops<graphics::FillRect>()[0].rect, (Rect{0, 0, 800, 600}));
}

TEST(Layout, AnUnknownImageTakesNoHeightAndPaintsNothing) {
  Tester t(loadingOverlay());
  t.pumpFrame();
  EXPECT_THAT(t.ops<graphics::DrawImage>(), SizeIs(0));
  // The width stays 220 while the height is 0, so the group is 0 + 28 + 28 = 56 tall and starts at
  // (600 - 56) / 2 = 272.
  EXPECT_EQ(t.rectOf(byType<ImageAsset>()), (Rect{290, 272, 220, 0}));
}

TEST(Layout, TheSpinnerMovesEveryFrameWhileShown) {
  Tester t(make<Slot>(loadingOverlay()));
  t.pumpFrame();
  auto first = t.ops<graphics::DrawArc>().at(0);
  ASSERT_TRUE(t.frameRequested());
  t.pump(std::chrono::milliseconds(16));
  auto second = t.ops<graphics::DrawArc>().at(0);
  auto at0 = theme::indeterminateCircularProgressAt(std::chrono::milliseconds(0));
  auto at16 = theme::indeterminateCircularProgressAt(std::chrono::milliseconds(16));
  // Guards the comparisons below: if the model gave the same angle at both times, they would pass
  // even for a spinner that stands still.
  ASSERT_NE(at0.startAngle, at16.startAngle);
  EXPECT_DOUBLE_EQ(first.startAngle, at0.startAngle);
  EXPECT_DOUBLE_EQ(first.sweepAngle, at0.sweepAngle);
  EXPECT_DOUBLE_EQ(second.startAngle, at16.startAngle);
  EXPECT_DOUBLE_EQ(second.sweepAngle, at16.sweepAngle);

  t.state<SlotState>(byType<Slot>()).put(nullptr);
  // This frame carries out the removal. Only after it can the absence of a further request show
  // that the spinner's animation has ended.
  t.pump(std::chrono::milliseconds(16));
  EXPECT_FALSE(t.frameRequested()) << "no frames once it is gone";
}

ElementPtr errorOverlay(std::string message, std::function<void()> onRetry) {
  return make<ColorBox>(
      Color{0xFFFFFFFF},
      make<Centered>(make<Padded>(
          graphics::Insets::all(32),
          make<BuildFunction>([message, onRetry](BuildScope& c) -> ElementPtr {
            // Colours and text styles are read from the scope when the function builds, so they
            // follow the ThemeScope placed above this tree. The message and callback are captured
            // by value because building happens after errorOverlay has returned.
            return make<VerticalGroup>(std::vector<ElementPtr>{
                make<IconGlyph>(icons::wifiOff, 48, c.theme().colors.error), Box::gap(0, 16),
                make<TextBlock>(message, c.theme().text.titleMedium, graphics::TextAlign::center),
                Box::gap(0, 24), make<FilledButton>(icons::refresh, "Retry", onRetry)});
          }))));
}

TEST(Layout, TextWrapsInsideThePaddingAndTheButtonFollowsItsStyle) {
  const auto theme = std::make_shared<const theme::ThemeData>(theme::lightTheme(0xFF465FFF));
  const auto style = theme::filledButtonStyle(*theme);
  int retries = 0;
  // 120 code points of 8 logical pixels (title medium is 16 px) do not fit in 800 - 64.
  std::string message(60, 'a');
  // With the space this makes 120 code points, 960 wide, against 736 available. The line breaks at
  // the space, so the wider line is the 60 letters a, and the text is two lines tall.
  message += " " + std::string(59, 'b');
  Tester t(make<ThemeScope>(theme, errorOverlay(message, [&] { ++retries; })));
  t.pumpFrame();

  Rect text = t.rectOf(byText(message));
  EXPECT_EQ(text.width, 60 * 8);
  EXPECT_EQ(text.height, 2 * theme->text.titleMedium.lineHeight);
  auto icon = t.ops<graphics::DrawIcon>().at(0);
  EXPECT_EQ(icon.codepoint, icons::wifiOff);
  EXPECT_EQ(icon.color, theme->colors.error);

  Rect button = t.rectOf(byType<FilledButton>());
  EXPECT_EQ(button.height, style.height);
  // The label "Retry" has 5 code points, each measured as half the label's font size. The rest of
  // the width is the style's paddings, icon and gap.
  EXPECT_EQ(button.width, style.leadingIconPaddingStart + style.iconSize + style.gap +
                              5 * style.label.size / 2 + style.paddingEnd);
  EXPECT_EQ(button.center().x, 400);
  auto shapes = t.ops<graphics::FillRoundedRect>();
  ASSERT_THAT(shapes, SizeIs(1)) << "no state layer at rest";
  EXPECT_EQ(shapes[0].radius, style.height / 2);
  EXPECT_EQ(shapes[0].color, style.container);

  t.hoverAt(button.center());
  // The hover shows in the paint operations only after a frame. The state layer is then a second
  // rounded rectangle, painted after the container.
  t.pumpFrame();
  shapes = t.ops<graphics::FillRoundedRect>();
  ASSERT_THAT(shapes, SizeIs(2));
  EXPECT_EQ(shapes[1].color, theme::stateLayerColor(style, theme::InteractionState::hovered));
  EXPECT_EQ(t.host().cursor, graphics::MouseCursor::click);

  t.tap(byType<FilledButton>());
  EXPECT_EQ(retries, 1);
  // Sent by hand because the press must begin on the button and end at (1,1), which a plain tap
  // cannot do.
  PointerEvent e;
  e.type = PointerEventType::down;
  e.buttons = kPrimaryButton;
  e.position = button.center();
  t.sendPointer(e);
  e.type = PointerEventType::up;
  e.position = {1, 1};
  t.sendPointer(e);
  EXPECT_EQ(retries, 1) << "released outside the button";
}

TEST(Layout, SafeInsetsOnTheChosenEdgesWithAMinimum) {
  struct Case {
    Edges edges;
    graphics::Insets minimum;
    Rect expected;
  };
  // Insets run left, top, right, bottom. With all edges the safe area leaves 800 - 10 - 30 = 760
  // by 600 - 20 - 40 = 540. In the last case the top takes the larger of 20 and 30, and the left
  // keeps its minimum of 5 although that edge was not chosen, giving 795 by 570.
  for (const auto& c :
       {Case{Edges::left | Edges::top | Edges::right, {}, {10, 20, 760, 580}},
        Case{Edges::all, {}, {10, 20, 760, 540}}, Case{Edges::none, {}, {0, 0, 800, 600}},
        Case{Edges::top, graphics::Insets{5, 30, 0, 0}, {5, 30, 795, 570}}}) {
    Tester t(make<SafeInsets>(c.edges, make<ColorBox>(Color{0xFF0000FF}), c.minimum));
    t.setSafeArea({10, 20, 30, 40});
    t.pumpFrame();
    EXPECT_EQ(t.rectOf(byType<ColorBox>()), c.expected);
  }
}

TEST(Layout, UnboundedBoxTakesAllAndTextureFillsIt) {
  GlobalKey surface;
  Tester t(make<PageFrame>(make<Layers>(std::vector<ElementPtr>{Box::unbounded(
                               make<TextureView>(42, graphics::FilterQuality::none), surface)}),
                           Color{0xFFFFFFFF}));
  t.pumpFrame();
  // The key is attached to the unbounded box itself, so this checks the box's laid-out size apart
  // from the rectangle that the texture paints. It can be read only after a frame.
  EXPECT_EQ(surface.box()->size, (graphics::Size{800, 600}));
  auto textures = t.ops<graphics::DrawTexture>();
  ASSERT_THAT(textures, SizeIs(1));
  EXPECT_EQ(textures[0].rect, (Rect{0, 0, 800, 600}));
  EXPECT_EQ(textures[0].textureId, 42);
  EXPECT_EQ(textures[0].filter, graphics::FilterQuality::none);
  EXPECT_EQ(t.ops<graphics::FillRect>().at(0).color, Color{0xFFFFFFFF});
}

TEST(SimpleTextMeasurer, WrapsAtSpacesAndBreaksLongWords) {
  qv::testing::SimpleTextMeasurer m;
  graphics::TextStyle s;  // 14 px: 7 per code point, 20 per line
  // Empty text still takes the height of one line.
  EXPECT_EQ(m.measure("", s, 100), (graphics::Size{0, 20}));
  EXPECT_EQ(m.measure("ab cd", s, kUnbounded), (graphics::Size{35, 20}));
  // All five code points need 35, so the text breaks at the space. Each line holds two letters,
  // and the space at the break adds nothing to the width of 14.
  EXPECT_EQ(m.measure("ab cd", s, 28), (graphics::Size{14, 40}));
  // Three code points fit in 21, so the eight letters fall into lines of 3, 3 and 2, which is 60
  // tall.
  EXPECT_EQ(m.measure("abcdefgh", s, 21), (graphics::Size{21, 60}));
  // The letter takes two bytes in UTF-8 but counts as one code point of 7.
  EXPECT_EQ(m.measure("é", s, 100), (graphics::Size{7, 20}));
}

}  // namespace
}  // namespace qv::ui::test
