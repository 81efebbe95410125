/*
 * Builds semantics nodes by hand and checks what UI Automation is told about them: properties,
 * patterns, announcements, text and screen boxes. Most tests are tables whose rows pair an input
 * with the expected answer and a reason that is printed when the row fails. An empty PropertyValue
 * is an answer of its own: the property is left to its default, which differs from an explicit
 * false. The tests share no state beyond the node() helper, so rows can be added or reordered
 * freely.
 */
#include "desktop/win32/uia_semantics.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "desktop/common/reader_text.h"

namespace qv::desktop::uia {
namespace {

using ui::LiveRegion;
using ui::SemanticsAction;
using ui::SemanticsNode;
using ui::SemanticsRole;

// The id is fixed at 4 because no table here depends on it; the window test sets 0 itself. Value
// and actions stay at their defaults, and tests that need them fill them in afterwards.
SemanticsNode node(SemanticsRole role, std::string name = {}, int states = 0,
                   LiveRegion live = LiveRegion::off) {
  SemanticsNode n;
  n.id = 4;
  n.role = role;
  n.name = std::move(name);
  n.states = states;
  n.live = live;
  return n;
}

TEST(UiaSemantics, EachRoleIsTheControlTypeReadersKnowItBy) {
  // headingLevel and isDialog are expected for every role, so a role that gains either one by
  // accident fails as well.
  struct Case {
    SemanticsRole role;
    CONTROLTYPEID type;
    PropertyValue headingLevel;
    PropertyValue isDialog;
  };
  // Some roles share a control type and differ elsewhere: a heading is a text control with a
  // level, and a dialog is a pane like the web view but with the dialog property set.
  const Case cases[] = {
      {SemanticsRole::group, kGroupControl, {}, {}},
      {SemanticsRole::text, kTextControl, {}, {}},
      {SemanticsRole::button, kButtonControl, {}, {}},
      {SemanticsRole::heading, kTextControl, kHeadingLevel2, {}},
      {SemanticsRole::progressIndicator, kProgressBarControl, {}, {}},
      {SemanticsRole::dialog, kPaneControl, {}, true},
      {SemanticsRole::alert, kGroupControl, {}, {}},
      {SemanticsRole::webView, kPaneControl, {}, {}},
      {SemanticsRole::document, kDocumentControl, {}, {}},
      {SemanticsRole::link, kHyperlinkControl, {}, {}},
      {SemanticsRole::textField, kEditControl, {}, {}},
      {SemanticsRole::checkBox, kCheckBoxControl, {}, {}},
      {SemanticsRole::radioButton, kRadioButtonControl, {}, {}},
      {SemanticsRole::comboBox, kComboBoxControl, {}, {}},
      {SemanticsRole::list, kListControl, {}, {}},
      {SemanticsRole::listItem, kListItemControl, {}, {}},
      {SemanticsRole::image, kImageControl, {}, {}},
      {SemanticsRole::other, kCustomControl, {}, {}},
  };
  for (const Case& c : cases) {
    const SemanticsNode n = node(c.role);
    // Rows have no text of their own, so the role's number identifies a failing one.
    SCOPED_TRACE(static_cast<int>(c.role));
    EXPECT_EQ(propertyOf(n, UIA_ControlTypePropertyId), PropertyValue(c.type));
    EXPECT_EQ(propertyOf(n, UIA_HeadingLevelPropertyId), c.headingLevel);
    EXPECT_EQ(propertyOf(n, UIA_IsDialogPropertyId), c.isDialog);
  }
}

TEST(UiaSemantics, NamesStatesAndLiveSettingsAreTheNodes) {
  // Each row asks one node for one property, so a node with several states needs a row for each
  // property of interest.
  struct Case {
    const char* why;
    SemanticsNode node;
    PROPERTYID property;
    PropertyValue value;
  };
  // Three kinds of answer are told apart. Text arrives as UTF-16, and an invalid byte turns into
  // U+FFFD while the rest of the name survives. Focus states and enabled are always a definite
  // true or false. A name, busy state or live setting that is not there gives the empty value,
  // even for an alert whose node is not marked live.
  const Case cases[] = {
      {"a name", node(SemanticsRole::button, "Retry"), UIA_NamePropertyId, L"Retry"},
      {"a name in UTF-8", node(SemanticsRole::text, "Caf\xc3\xa9 \xf0\x9f\x98\x80"),
       UIA_NamePropertyId, L"Caf\u00e9 \U0001F600"},
      {"an ill-formed name", node(SemanticsRole::text, "a\xff"), UIA_NamePropertyId, L"a\ufffd"},
      {"no name leaves the default", node(SemanticsRole::group), UIA_NamePropertyId, {}},
      {"focusable", node(SemanticsRole::button, "", ui::kSemanticsFocusable),
       UIA_IsKeyboardFocusablePropertyId, true},
      {"not focusable", node(SemanticsRole::text), UIA_IsKeyboardFocusablePropertyId, false},
      {"focused", node(SemanticsRole::button, "", ui::kSemanticsFocused | ui::kSemanticsFocusable),
       UIA_HasKeyboardFocusPropertyId, true},
      {"not focused", node(SemanticsRole::button, "", ui::kSemanticsFocusable),
       UIA_HasKeyboardFocusPropertyId, false},
      {"enabled", node(SemanticsRole::button), UIA_IsEnabledPropertyId, true},
      {"busy", node(SemanticsRole::progressIndicator, "", ui::kSemanticsBusy),
       UIA_AriaPropertiesPropertyId, L"busy=true"},
      {"not busy", node(SemanticsRole::group), UIA_AriaPropertiesPropertyId, {}},
      {"polite", node(SemanticsRole::text, "", 0, LiveRegion::polite), UIA_LiveSettingPropertyId,
       kLivePolite},
      {"assertive", node(SemanticsRole::alert, "", 0, LiveRegion::assertive),
       UIA_LiveSettingPropertyId, kLiveAssertive},
      {"not live", node(SemanticsRole::alert), UIA_LiveSettingPropertyId, {}},
      {"a property of no meaning here",
       node(SemanticsRole::button, "Retry"),
       UIA_AutomationIdPropertyId,
       {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(propertyOf(c.node, c.property), c.value) << c.why;
  }
}

TEST(UiaSemantics, TheWindowsNodeSaysOnlyItsNameAndLeavesTheRestToItsWindow) {
  // The focused state is set on purpose: the focus property must still come back empty below, as
  // the window answers for it.
  SemanticsNode window = node(SemanticsRole::window, "Quorvane", ui::kSemanticsFocused);
  window.id = 0;
  EXPECT_EQ(propertyOf(window, UIA_NamePropertyId), PropertyValue(L"Quorvane"));
  for (PROPERTYID property : {UIA_ControlTypePropertyId, UIA_HasKeyboardFocusPropertyId,
                              UIA_IsKeyboardFocusablePropertyId, UIA_IsEnabledPropertyId}) {
    EXPECT_EQ(propertyOf(window, property), PropertyValue()) << property;
  }
}

TEST(UiaSemantics, PatternsFollowTheActionsAndTheValue) {
  SemanticsNode button = node(SemanticsRole::button, "Retry");
  // The press and the focus pattern depend on this list and not on the role: the progress node
  // below has no actions and offers neither.
  button.actions = {SemanticsAction::focus, SemanticsAction::press};
  EXPECT_TRUE(offers(button, SemanticsAction::press));
  EXPECT_TRUE(offers(button, SemanticsAction::focus));
  EXPECT_FALSE(hasValue(button));
  SemanticsNode progress = node(SemanticsRole::progressIndicator, "Loading");
  // A non-empty value is enough for hasValue, whatever the role.
  progress.value = "40%";
  EXPECT_FALSE(offers(progress, SemanticsAction::press));
  EXPECT_FALSE(offers(progress, SemanticsAction::focus));
  EXPECT_TRUE(hasValue(progress));
}

TEST(UiaSemantics, LongTextsAreCutAtAWholeCharacter) {
  const std::string emoji = "\xf0\x9f\x98\x80";  // two UTF-16 units
  struct Case {
    const char* why;
    std::string text;
    // Counted in UTF-16 units of the result, not in bytes of the UTF-8 input: the emoji is four
    // bytes but two units.
    std::size_t length;
  };
  // With a limit of N, the row across the cut has N - 1 letters and one pair, N + 1 units in all.
  // Cutting at N would keep half the pair, so the result stops at N - 1. The last row expects
  // exactly N, which holds only while N is even; an odd limit would need N - 1 there too.
  const Case cases[] = {
      {"short", "Retry", 5},
      {"exactly the longest", std::string(kLongestReaderText, 'x'), kLongestReaderText},
      {"far longer", std::string(10 * kLongestReaderText, 'x'), kLongestReaderText},
      {"a pair across the cut", std::string(kLongestReaderText - 1, 'x') + emoji,
       kLongestReaderText - 1},
      {"pairs up to the cut",
       [&] {
         std::string s;
         for (std::size_t i = 0; i < kLongestReaderText; ++i) s += emoji;
         return s;
       }(),
       kLongestReaderText},
  };
  for (const Case& c : cases) {
    const std::wstring text = readerText(c.text);
    EXPECT_EQ(text.size(), c.length) << c.why;
    // 0xD800 to 0xDBFF are the high halves of surrogate pairs; one at the very end has lost its
    // low half.
    const bool endsInHalfAPair = !text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF;
    EXPECT_FALSE(endsInHalfAPair) << c.why;
  }
}

TEST(UiaSemantics, BoxesAreScreenPixelsOfTheClientArea) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* why;
    graphics::Rect box;
    ScreenPlacement placement;
    UiaRect rect;
  };
  // A box is scaled first and then moved by the client origin: at 1.5 the left edge is 300 + 10 *
  // 1.5 = 315, the top 200 + 20 * 1.5 = 230 and the size 150 by 60. The origin is already in
  // device pixels and may be negative. A box without a positive, finite size or with a coordinate
  // that is not a number becomes all zeros, with no origin added.
  const Case cases[] = {
      {"at 100 %", {10, 20, 100, 40}, {{300, 200}, 1}, {310, 220, 100, 40}},
      {"at 150 %", {10, 20, 100, 40}, {{300, 200}, 1.5}, {315, 230, 150, 60}},
      {"on a monitor left of the main one", {0, 0, 50, 50}, {{-1920, 8}, 2}, {-1920, 8, 100, 100}},
      {"no area", {10, 20, 0, 40}, {{300, 200}, 1}, {0, 0, 0, 0}},
      {"negative size", {10, 20, -5, 40}, {{300, 200}, 1}, {0, 0, 0, 0}},
      {"not a number", {nan, 20, 100, 40}, {{300, 200}, 1}, {0, 0, 0, 0}},
      {"infinite", {10, 20, inf, 40}, {{300, 200}, 1}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const UiaRect r = screenRect(c.box, c.placement);
    // Compared as vectors, which have an equality and print their numbers on failure.
    EXPECT_EQ((std::vector<double>{r.left, r.top, r.width, r.height}),
              (std::vector<double>{c.rect.left, c.rect.top, c.rect.width, c.rect.height}))
        << c.why;
  }
  // The way back undoes the steps in reverse order: (315 - 300) / 1.5 = 10 and (230 - 200) / 1.5 =
  // 20.
  const graphics::Offset back = windowPoint(315, 230, {{300, 200}, 1.5});
  EXPECT_EQ(back, (graphics::Offset{10, 20}));
}

TEST(UiaSemantics, ALiveNodeIsAnnouncedByItsNameAndValue) {
  struct Case {
    const char* why;
    SemanticsNode node;
    std::string value;
    // std::nullopt means that nothing is announced at all, as opposed to an announcement with
    // empty text.
    std::optional<Announcement> said;
  };
  // Name and value are joined by a comma only when both are there, so a lone value has no leading
  // separator. The live setting picks the processing: polite gives all, assertive gives
  // importantAll.
  const Case cases[] = {
      {"polite", node(SemanticsRole::text, "Offline", 0, LiveRegion::polite), "",
       Announcement{L"Offline", NotificationProcessing::all}},
      {"assertive comes first",
       node(SemanticsRole::alert, "Can't connect", 0, LiveRegion::assertive), "",
       Announcement{L"Can't connect", NotificationProcessing::importantAll}},
      {"with a value", node(SemanticsRole::progressIndicator, "Uploading", 0, LiveRegion::polite),
       "40%", Announcement{L"Uploading, 40%", NotificationProcessing::all}},
      {"only a value", node(SemanticsRole::progressIndicator, "", 0, LiveRegion::polite), "40%",
       Announcement{L"40%", NotificationProcessing::all}},
      {"nothing to say", node(SemanticsRole::group, "", 0, LiveRegion::polite), "", std::nullopt},
  };
  for (const Case& c : cases) {
    // The table is const, so the value is set on a copy.
    SemanticsNode n = c.node;
    n.value = c.value;
    EXPECT_EQ(announcementOf(n), c.said) << c.why;
  }
}

}  // namespace
}  // namespace qv::desktop::uia
