/*
 * Tracks which node holds the keyboard focus, carries keys to it, and builds an editable one-line
 * text on top of that. A Focusable's state ties its node to a place in the tree; that link is what
 * lets the manager find the callbacks, walk up the ancestors and list the nodes in order. The
 * manager keeps only a bare pointer to the primary node, so a node has to be detached before it
 * goes away. In the text field, keys arrive through the Focusable's callback, change the text or
 * caret, and lead to a rebuild.
 */
#include "toolkit/ui/focus.h"

#include "toolkit/theme/theme.h"
#include "toolkit/ui/input.h"
#include "toolkit/ui/layout.h"
#include "toolkit/ui/node.h"
#include "toolkit/ui/runtime_impl.h"
#include "toolkit/ui/semantics.h"

namespace qv::ui {

namespace {

// Null when there is no runtime, so a node that outlives it can still be queried and destroyed.
FocusManager* manager() {
  return UiRuntime::hasInstance() ? &UiRuntime::instance().focus() : nullptr;
}

// Null for a null context and for an element of another type, so callers can walk the whole tree
// with it.
const Focusable* focusableOf(const BuildScope* context) {
  return context ? dynamic_cast<const Focusable*>(context->element().get()) : nullptr;
}

// Pre-order: a Focusable comes before those nested in it. The context test lists a node only at
// the place it is attached to, so one given to two Focusables is not listed twice.
void collectInTreeOrder(const detail::Node& node, std::vector<FocusNode*>& out) {
  if (auto* f = focusableOf(&node); f && f->node && f->node->context() == &node) {
    out.push_back(f->node.get());
  }
  for (const auto& child : node.children()) collectInTreeOrder(*child, out);
}

// Byte offset of the code point before (after) `at` in UTF-8 text.
std::size_t previousCodePoint(const std::string& s, std::size_t at) {
  if (at == 0) return 0;
  // UTF-8 continuation bytes have the form 10xxxxxx, so the loop steps back over them to a lead
  // byte. In "aé" (61 C3 A9), going back from 3 passes A9 at 2 and stops at 1.
  do {
    --at;
  } while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80);
  return at;
}
std::size_t nextCodePoint(const std::string& s, std::size_t at) {
  if (at >= s.size()) return s.size();
  // Steps at least once, then over continuation bytes: in "aé" from 1 it passes 2 and stops at 3,
  // the end.
  do {
    ++at;
  } while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80);
  return at;
}

class FocusableState final : public StateOf<Focusable> {
 public:
  void onAttach() override {
    context_ = &context();
    attach(configuration().node.get());
  }
  void onConfigurationChanged(const Element& old) override {
    auto& previous = static_cast<const Focusable&>(old);
    // The same node stays attached across a rebuild; detaching it here would make it lose primary
    // focus.
    if (previous.node == configuration().node) return;
    detach(previous.node.get());
    attach(configuration().node.get());
  }
  void onRemove() override { detach(configuration().node.get()); }
  ElementPtr build(BuildScope&) override { return configuration().child; }

 private:
  void attach(FocusNode* node) {
    if (node) UiRuntime::instance().focus().attach(*node, *context_);
  }
  void detach(FocusNode* node) {
    // The node may meanwhile have been placed by another Focusable, whose link must not be cut.
    if (node && node->context() == context_) UiRuntime::instance().focus().detach(*node);
  }
  // Kept from onAttach because context() throws once the state is detached, which is already so in
  // onRemove.
  BuildScope* context_ = nullptr;
};

}  // namespace

FocusNode::~FocusNode() {
  if (context_) {
    if (auto* m = manager()) m->detach(*this);
  }
}

bool FocusNode::hasPrimaryFocus() const {
  auto* m = manager();
  return m && m->primaryFocus() == this;
}

void FocusNode::requestFocus() {
  if (auto* m = manager(); m && context_) m->setPrimary(this);
}

void FocusNode::unfocus() {
  // Holding primary focus implies that there is a manager, so the pointer needs no second test.
  if (hasPrimaryFocus()) manager()->setPrimary(nullptr);
}

bool FocusManager::moveFocus(FocusDirection direction) {
  std::vector<FocusNode*> order;
  collectInTreeOrder(*UiRuntime::instance().impl().root, order);
  if (order.empty()) return false;
  const auto n = static_cast<std::ptrdiff_t>(order.size());
  auto it = std::find(order.begin(), order.end(), primary_);
  std::ptrdiff_t next;
  if (it == order.end()) {
    // With nothing focused, next starts at the first node and previous at the last.
    next = direction == FocusDirection::next ? 0 : n - 1;
  } else {
    auto i = it - order.begin();
    // Adding n keeps the remainder from going negative: with 3 nodes, previous from 0 gives (0 - 1
    // + 3) % 3 = 2.
    next = direction == FocusDirection::next ? (i + 1) % n : (i - 1 + n) % n;
  }
  setPrimary(order[static_cast<std::size_t>(next)]);
  return true;
}

HandlerId FocusManager::addListener(std::function<void()> listener) {
  return listeners_.add(std::move(listener));
}

void FocusManager::removeListener(HandlerId id) {
  listeners_.remove(id);
}

void FocusManager::attach(FocusNode& node, BuildScope& context) {
  node.context_ = &context;
}

void FocusManager::detach(FocusNode& node) {
  node.context_ = nullptr;
  // The pointer is cleared before the listeners run, so they see no primary focus instead of a
  // node that is leaving.
  if (primary_ == &node) {
    primary_ = nullptr;
    notify();
  }
}

void FocusManager::setPrimary(FocusNode* node) {
  if (node == primary_) return;
  // The new value is in place before any callback runs, so hasPrimaryFocus() already gives the new
  // answer inside them. The old node is told first, then the new one, then the listeners.
  FocusNode* old = std::exchange(primary_, node);
  auto tell = [](FocusNode* n, bool hasFocus) {
    auto* f = n ? focusableOf(n->context()) : nullptr;
    if (f && f->onFocusChanged) runReporting([&] { f->onFocusChanged(hasFocus); });
  };
  tell(old, false);
  tell(node, true);
  notify();
}

void FocusManager::notify() {
  listeners_.callAll();
}

KeyResult FocusManager::dispatchKey(const KeyEvent& event) {
  if (!primary_) return KeyResult::ignored;
  // Starts at the primary node's own Focusable, then climbs. A Focusable without onKey is passed
  // over, as is one that returns ignored.
  for (BuildScope* c = primary_->context(); c; c = c->parent()) {
    auto* f = focusableOf(c);
    if (f && f->onKey && f->onKey(event) == KeyResult::handled) return KeyResult::handled;
  }
  return KeyResult::ignored;
}

std::shared_ptr<State> Focusable::createState() const {
  return std::make_shared<FocusableState>();
}

std::shared_ptr<State> EditableTextField::createState() const {
  return std::make_shared<EditableTextFieldState>();
}

void EditableTextFieldState::onAttach() {
  // The initial text is read only here; a later configuration with another one leaves the typed
  // text alone.
  text_ = configuration().initialText;
  caret_ = text_.size();
}

void EditableTextFieldState::onRemove() {
  focus_->unfocus();
}

void EditableTextFieldState::setText(std::string text) {
  text_ = std::move(text);
  caret_ = text_.size();
  changed();
}

ElementPtr EditableTextFieldState::build(BuildScope& context) {
  // The handlers hold weak pointers, so an element that is still around does not keep the node or
  // this state alive.
  auto weak = std::weak_ptr<FocusNode>(focus_);
  PointerHandlers handlers;
  handlers.onDown = [weak](const PointerEvent&) {
    if (auto node = weak.lock()) node->requestFocus();
  };
  std::weak_ptr<EditableTextFieldState> weakSelf =
      std::static_pointer_cast<EditableTextFieldState>(shared_from_this());
  const auto& style = context.theme().text.bodyLarge;
  ElementPtr text =
      focused_ ? make<TextCaret>(text_, style, caret_, context.theme().colors.primary)
               : make<TextBlock>(text_, style, graphics::TextAlign::start, TextWrap::singleLine);
  SemanticsProperties semantics;
  semantics.role = SemanticsRole::textField;
  semantics.name = configuration().label;
  semantics.value = text_;
  semantics.focus = focus_;
  // The text is the field's value, not a text node of its own.
  auto shown = make<Semantics>(std::move(semantics), make<ExcludeSemantics>(std::move(text)));
  return make<Focusable>(
      focus_,
      make<PointerListener>(std::move(handlers),
                            make<CursorRegion>(graphics::MouseCursor::text, std::move(shown))),
      [weakSelf](const KeyEvent& e) {
        auto s = weakSelf.lock();
        return s ? s->handleKey(e) : KeyResult::ignored;
      },
      [weakSelf](bool hasFocus) {
        if (auto s = weakSelf.lock()) s->rebuild([&] { s->focused_ = hasFocus; });
      });
}

KeyResult EditableTextFieldState::handleKey(const KeyEvent& event) {
  if (event.type == KeyEventType::up) return KeyResult::ignored;
  switch (event.key) {
    case Key::character:
      if (event.text.empty()) return KeyResult::ignored;
      // The caret counts bytes, so it moves by the byte length of the insert: "é" typed at 1 in
      // "ab" puts it at 3.
      text_.insert(caret_, event.text);
      caret_ += event.text.size();
      changed();
      return KeyResult::handled;
    case Key::backspace:
      if (caret_ > 0) {
        auto from = previousCodePoint(text_, caret_);
        text_.erase(from, caret_ - from);
        caret_ = from;
        changed();
      }
      // Handled even at the start of the text, so Backspace does not reach an ancestor's onKey.
      return KeyResult::handled;
    case Key::left:
      moveCaret(previousCodePoint(text_, caret_));
      return KeyResult::handled;
    case Key::right:
      moveCaret(nextCodePoint(text_, caret_));
      return KeyResult::handled;
    case Key::home:
      moveCaret(0);
      return KeyResult::handled;
    case Key::end:
      moveCaret(text_.size());
      return KeyResult::handled;
    default:
      return KeyResult::ignored;
  }
}

void EditableTextFieldState::moveCaret(std::size_t to) {
  // Left at the start or Right at the end gives the same offset and costs no rebuild.
  if (to != caret_) rebuild([&] { caret_ = to; });
}

// Typing, Backspace and setText end here once text_ and caret_ agree, so onChanged sees the
// finished edit. setText does not compare, so it reports even an equal text; caret moves do not
// come here.
void EditableTextFieldState::changed() {
  rebuild();
  if (configuration().onChanged) configuration().onChanged(text_);
}

}  // namespace qv::ui
