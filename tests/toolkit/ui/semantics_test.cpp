// The semantics tree: built only while an assistive client listens, what the shell's kinds of
// elements say, stable ids, announcements of live nodes, and a reader's actions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/unhandled_errors.h"
#include "toolkit/testing/tester.h"
#include "toolkit/theme/theme.h"
#include "toolkit/ui/ui.h"

namespace qv::ui::test {
namespace {

using qv::testing::Tester;

// The tree as lines, one per node under the window in reading order, indented by depth:
// "role 'name' [value] states actions".
std::vector<std::string> describe(const SemanticsTree& tree) {
  std::vector<std::string> lines;
  auto roleName = [](SemanticsRole r) {
    switch (r) {
      case SemanticsRole::window:
        return "window";
      case SemanticsRole::group:
        return "group";
      case SemanticsRole::text:
        return "text";
      case SemanticsRole::button:
        return "button";
      case SemanticsRole::heading:
        return "heading";
      case SemanticsRole::progressIndicator:
        return "progress";
      case SemanticsRole::dialog:
        return "dialog";
      case SemanticsRole::alert:
        return "alert";
      case SemanticsRole::webView:
        return "webView";
      case SemanticsRole::textField:
        return "textField";
      // Roles without a case of their own share this label, so a test that must tell two of them
      // apart needs a new case.
      default:
        return "page role";
    }
  };
  // Held in a std::function because the lambda calls itself by name for each child. It captures
  // locals by reference, so it must not outlive this call.
  std::function<void(std::int64_t, int)> walk = [&](std::int64_t id, int depth) {
    const SemanticsNode* n = tree.find(id);
    if (!n) {
      // A child id with no node becomes a line of its own, so a broken link shows up in the
      // comparison instead of crashing the walk.
      lines.push_back("missing " + std::to_string(id));
      return;
    }
    // The window itself, at depth 0, prints no line. Its children at depth 1 start without indent
    // and each further level adds two spaces.
    if (depth > 0) {
      std::string line(static_cast<std::size_t>(2 * (depth - 1)), ' ');
      line += roleName(n->role);
      line += " '" + n->name + "'";
      if (!n->value.empty()) line += " [" + n->value + "]";
      if (n->states & kSemanticsFocusable) line += " focusable";
      if (n->states & kSemanticsFocused) line += " focused";
      if (n->states & kSemanticsBusy) line += " busy";
      for (SemanticsAction a : n->actions)
        line += a == SemanticsAction::press ? " press" : " focus";
      if (n->live != LiveRegion::off) line += " live";
      if (n->textureId) line += " texture " + std::to_string(*n->textureId);
      lines.push_back(line);
    }
    for (std::int64_t child : n->children) walk(child, depth + 1);
  };
  // The window's node has id 0, so the walk starts there.
  walk(0, 0);
  return lines;
}

ElementPtr app(ElementPtr body) {
  // One key, so that a new root keeps the same frame and nodes.
  static const GlobalKey navigator;
  return make<ApplicationFrame>(
      "T", std::make_shared<const theme::ThemeData>(theme::lightTheme(0xFF465FFF)),
      std::vector<Locale>{{"en", "US"}}, navigator, std::move(body));
}

// An error screen as the shell shows one: a live alert with its message and a Retry button,
// over a page that it hides from readers.
ElementPtr errorScreen(std::vector<std::string>* log, std::string message) {
  SemanticsProperties alert;
  alert.role = SemanticsRole::alert;
  alert.live = LiveRegion::assertive;
  // Texts inside the alert are joined into its name, so the two text blocks give no nodes of their
  // own. The Retry button remains a child node, because it can be acted on.
  alert.texts = InnerTexts::name;
  SemanticsProperties page;
  // This node would be described as a webView if it were read, so its absence from the expected
  // lines shows that ExcludeSemantics works.
  page.role = SemanticsRole::webView;
  page.textureId = 7;
  return make<Layers>(std::vector<ElementPtr>{
      make<ExcludeSemantics>(make<Semantics>(page, Box::unbounded())),
      make<Semantics>(alert,
                      make<Centered>(make<VerticalGroup>(std::vector<ElementPtr>{
                          make<TextBlock>("Something went wrong"), make<TextBlock>(message),
                          make<FilledButton>(0, "Retry", [log] { log->push_back("retry"); })}))),
  });
}

class SemanticsTest : public ::testing::Test {
 protected:
  // The Retry callback in the tree keeps this address, so log is declared before t and therefore
  // destroyed after it.
  std::vector<std::string> log;
  Tester t{app(errorScreen(&log, "The page could not load"))};
};

TEST_F(SemanticsTest, NothingIsBuiltUntilAClientListensAndTheFirstTreeAnnouncesNothing) {
  t.pumpFrame();
  EXPECT_FALSE(t.host().semantics) << "no client, no cost";
  t.runtime().setAssistiveClients(AssistiveClients::listening);
  // Nothing in the tree has changed, so the request for a frame comes from the client's arrival
  // alone. The first semantics tree is built in that frame.
  EXPECT_TRUE(t.frameRequested());
  t.pumpFrame();
  ASSERT_TRUE(t.host().semantics);
  EXPECT_EQ(describe(*t.host().semantics),
            (std::vector<std::string>{
                "alert 'Something went wrong The page could not load' live",
                "  button 'Retry' focusable press focus",
            }));
  // Each tree handed to the host adds one entry to announced, even when there is nothing to tell.
  // One entry that is empty therefore means one tree and no announcement.
  ASSERT_EQ(t.host().announced.size(), 1u);
  EXPECT_TRUE(t.host().announced[0].empty()) << "what shows as a reader starts is read, not told";

  // Points into the tree the host holds now, so it must not be used once that tree has been reset
  // or replaced.
  const SemanticsNode* retry = nullptr;
  for (const auto& n : t.host().semantics->nodes) {
    if (n.name == "Retry") retry = &n;
  }
  ASSERT_NE(retry, nullptr);
  EXPECT_GT(retry->rect.width, 0);
  EXPECT_GT(retry->rect.top, 0) << "in window coordinates";

  t.runtime().setAssistiveClients(AssistiveClients::none);
  // Clears the old tree, so that a tree found after the next frame could only be a new one. The
  // resize gives that frame real work to do.
  t.host().semantics.reset();
  t.setWindowSize({640, 480});
  t.pumpFrame();
  EXPECT_FALSE(t.host().semantics) << "no tree once the client has gone";
}

TEST_F(SemanticsTest, AReadersPressAndFocusActOnTheElementAndFocusShowsInTheTree) {
  t.runtime().setAssistiveClients(AssistiveClients::listening);
  t.pumpFrame();
  // Zero can stand for "not found" because that id belongs to the window.
  std::int64_t retry = 0;
  for (const auto& n : t.host().semantics->nodes) {
    if (n.name == "Retry") retry = n.id;
  }
  ASSERT_NE(retry, 0);
  EXPECT_TRUE(t.runtime().performSemanticsAction(retry, SemanticsAction::press));
  // Checked without pumping a frame, since the press runs the button's callback before
  // performSemanticsAction returns.
  EXPECT_EQ(log, std::vector<std::string>{"retry"});

  EXPECT_TRUE(t.runtime().performSemanticsAction(retry, SemanticsAction::focus));
  // The focus moves at once, but the tree shows it only after the next frame has built a new one.
  t.pumpFrame();
  EXPECT_TRUE(t.host().semantics->find(retry)->states & kSemanticsFocused);
  EXPECT_EQ(t.host().semantics->find(retry)->id, retry) << "the same id across frames";

  // The page is excluded from semantics, so the alert is the window's first child.
  const std::int64_t alert = t.host().semantics->nodes[0].children.at(0);
  EXPECT_FALSE(t.runtime().performSemanticsAction(alert, SemanticsAction::press))
      << "an action the node lacks";
  EXPECT_FALSE(t.runtime().performSemanticsAction(9'999'999, SemanticsAction::press))
      << "a node that is not there";
}

TEST_F(SemanticsTest, ALiveNodeIsAnnouncedWhenItAppearsOrItsTextChanges) {
  t.runtime().setAssistiveClients(AssistiveClients::listening);
  t.pumpFrame();
  const std::int64_t alert = t.host().semantics->nodes[0].children.at(0);
  // The new root has the same shape and the same navigator key, so the existing nodes are updated
  // and not made anew. The alert keeps its id, and only its text changes.
  t.setRoot(app(errorScreen(&log, "No internet connection")));
  t.pumpFrame();
  ASSERT_EQ(t.host().announced.size(), 2u);
  // Entry 0 is the silent first tree and entry 1 belongs to this change. It names the alert alone,
  // although the button is on screen as well.
  EXPECT_EQ(t.host().announced[1], std::vector<std::int64_t>{alert});
  EXPECT_EQ(t.host().semantics->find(alert)->name, "Something went wrong No internet connection");

  t.setWindowSize({640, 480});  // moves the nodes, says nothing new
  t.pumpFrame();
  ASSERT_EQ(t.host().announced.size(), 3u);
  // The moved nodes make a new tree, hence a third entry, but the alert's text is the same and so
  // the entry is empty.
  EXPECT_TRUE(t.host().announced[2].empty());

  t.pumpFrame();
  EXPECT_EQ(t.host().announced.size(), 3u) << "an unchanged tree is not handed over again";
}

TEST(Semantics, APageOnItsOwnIsAWebViewNodeWithItsTextureAndTextsOutsideNamedNodesAreRead) {
  SemanticsProperties page;
  page.role = SemanticsRole::webView;
  page.textureId = 7;
  SemanticsProperties named;
  named.name = "Downloads";
  // An explicit name wins over the texts inside: they neither join the name nor appear as nodes.
  // The role is left at its default, which is described as a group.
  named.texts = InnerTexts::name;
  Tester t(app(make<VerticalGroup>(std::vector<ElementPtr>{
      make<TextBlock>("Loose text"),
      make<Semantics>(named, make<TextBlock>("hidden under the name")),
      make<Semantics>(page, Box::gap(100, 100)),
  })));
  t.runtime().setAssistiveClients(AssistiveClients::listening);
  t.pumpFrame();
  EXPECT_EQ(
      describe(*t.host().semantics),
      (std::vector<std::string>{"text 'Loose text'", "group 'Downloads'", "webView '' texture 7"}));
}

TEST(Semantics, APromptsFieldIsReadAsATextFieldNamedByItsQuestionAndValuedByWhatIsTyped) {
  std::string typed;
  // The field starts with "ab", and its callback stores the whole text after each edit, not just
  // the typed character.
  Tester t(app(make<AlertDialog>(
      "The page says", "Your name?", std::vector<DialogAction>{{"Cancel", [] {}}, {"OK", [] {}}}, 1,
      [] {}, DialogTextInput{"ab", [&typed](const std::string& text) { typed = text; }})));
  t.runtime().setAssistiveClients(AssistiveClients::listening);
  t.pumpFrame();
  t.pumpFrame();  // the dialog gives its field the focus after its first frame
  EXPECT_EQ(describe(*t.host().semantics),
            (std::vector<std::string>{
                "dialog 'The page says'",
                "  text 'The page says'",
                "  text 'Your name?'",
                "  textField 'Your name?' [ab] focusable focused focus",
                "  button 'Cancel' focusable press focus",
                "  button 'OK' focusable press focus",
            }));

  // The key goes to the field because the dialog has focused it. The character lands after the
  // initial text, which makes "abc".
  t.pressKey(Key::character, 0, "c");
  t.pumpFrame();
  EXPECT_EQ(typed, "abc");
  const SemanticsNode* field = nullptr;
  for (const auto& n : t.host().semantics->nodes) {
    if (n.role == SemanticsRole::textField) field = &n;
  }
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->value, "abc") << "the caret's own painting is no text node";
  // The id is copied because field points into a tree that a later frame may replace, while the id
  // stays valid across frames.
  const std::int64_t fieldId = field->id;

  // Tab takes the focus away first, so the focus action that follows has something to change.
  t.pressKey(Key::tab);
  t.pumpFrame();
  EXPECT_FALSE(t.host().semantics->find(fieldId)->states & kSemanticsFocused);
  EXPECT_TRUE(t.runtime().performSemanticsAction(fieldId, SemanticsAction::focus));
  t.pumpFrame();
  EXPECT_TRUE(t.host().semantics->find(fieldId)->states & kSemanticsFocused)
      << "a reader moves the focus back to the field";
  // The field lists focus as its only action, so a press is refused even though the node exists.
  EXPECT_FALSE(t.runtime().performSemanticsAction(fieldId, SemanticsAction::press));
}

}  // namespace
}  // namespace qv::ui::test
