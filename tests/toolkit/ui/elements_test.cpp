/*
 * Runs small element trees through frames and checks the order of ticking, building, presenting
 * and callbacks, and which states survive a change of configuration. A Tester owns the tree and
 * its fake host; changes are only requested at first and take effect when a frame is pumped. Many
 * tests therefore pump once to attach the tree, put another subtree into a Slot, pump again and
 * compare. Probes and the animated element write their steps to a shared log, which is cleared
 * before the part under test so that it holds only what that part caused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "probe.h"
#include "support/unhandled_errors.h"
#include "toolkit/testing/tester.h"
#include "toolkit/ui/ui.h"

namespace qv::ui::test {
namespace {

using qv::testing::byKey;
using qv::testing::byType;
using qv::testing::Tester;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Counts its ticks and shows them; logs every step of the frame it takes part in.
class Animated final : public StatefulElement {
 public:
  explicit Animated(std::shared_ptr<Log> log) : log(std::move(log)) {}
  std::shared_ptr<State> createState() const override;
  const std::shared_ptr<Log> log;
};

// The ticker starts when the state is attached. Each tick stores the elapsed time inside rebuild,
// which marks the element dirty, so the build in the same frame already shows the new time.
class AnimatedState final : public StateOf<Animated> {
 public:
  void onAttach() override { ticker_.start(); }
  ElementPtr build(BuildScope&) override {
    // Nanoseconds to whole milliseconds: a pump of 50 ms gives 50000000 / 1000000 = 50.
    configuration().log->push_back("build at " + std::to_string(elapsed_.count() / 1000000));
    // The watcher's callback does nothing; the colour box accounts for the single drawing
    // operation that the frame test counts.
    return make<SizeWatcher>([](graphics::Size) {}, make<ColorBox>(graphics::Color{0xFF112233}));
  }
  void stop() { ticker_.stop(); }

 private:
  std::chrono::nanoseconds elapsed_{};
  Ticker ticker_{[this](std::chrono::nanoseconds e) {
    configuration().log->push_back("tick");
    rebuild([&] { elapsed_ = e; });
  }};
};

// Defined here because make_shared needs the complete AnimatedState, which in turn needs Animated.
std::shared_ptr<State> Animated::createState() const {
  return std::make_shared<AnimatedState>();
}

// The first frame attaches, builds and presents, so the second one is presented frame 2. The
// callback reads that count and the finished operations, which shows that it runs after
// presenting.
TEST(Frames, AnimationsThenRebuildThenPresentThenAfterFrameCallbacks) {
  auto log = std::make_shared<Log>();
  Tester t(make<Animated>(log));
  t.pumpFrame();
  log->clear();
  t.runtime().addAfterFrameCallback([&] {
    log->push_back("after, presented " + std::to_string(t.host().presentedFrames) + ", " +
                   std::to_string(t.lastFrame().ops.size()) + " ops");
  });
  t.pump(std::chrono::milliseconds(50));
  EXPECT_THAT(*log, ElementsAre("tick", "build at 50", "after, presented 2, 1 ops"));
  EXPECT_TRUE(t.frameRequested()) << "a running ticker keeps frames coming";

  t.state<AnimatedState>(byType<Animated>()).stop();
  // The frame requested while the ticker was still running is used up here; only then can the
  // absence of a new request be seen.
  t.pump(std::chrono::milliseconds(16));
  EXPECT_FALSE(t.frameRequested());
}

TEST(Frames, AfterFrameCallbacksRunOnceInOrderAndDoNotRequestFrames) {
  Tester t(make<ColorBox>(graphics::Color{0xFFFFFFFF}));
  t.pumpFrame();
  ASSERT_FALSE(t.frameRequested());
  const int requests = t.host().frameRequests;

  std::vector<std::string> log;
  auto& rt = t.runtime();
  rt.addAfterFrameCallback([&] { log.push_back("a"); });
  rt.addAfterFrameCallback([&] {
    log.push_back("b");
    // Added while the callbacks are running, so it has to wait for the next frame instead of
    // extending the current round.
    rt.addAfterFrameCallback([&] { log.push_back("c, added while running"); });
  });
  // Drains the loop without a frame: the callbacks must neither run from the loop nor cause a
  // frame by themselves.
  t.loop().runUntilIdle();
  EXPECT_FALSE(t.frameRequested());
  EXPECT_EQ(t.host().frameRequests, requests);
  EXPECT_THAT(log, IsEmpty());

  t.pumpFrame();
  EXPECT_THAT(log, ElementsAre("a", "b"));
  t.pumpFrame();
  EXPECT_THAT(log, ElementsAre("a", "b", "c, added while running"));
  t.pumpFrame();
  EXPECT_EQ(log.size(), 3u) << "one-shot";
}

TEST(Frames, FrameRequestsAreCoalescedAndIdleFramesRepresent) {
  auto log = std::make_shared<Log>();
  Tester t(make<Probe>("p", log));
  t.pumpFrame();
  auto& state = t.state<ProbeState>(byType<Probe>());
  // Taken after the first frame, so only the requests made by the rebuild calls below are counted.
  const int requests = t.host().frameRequests;
  state.rebuild();
  state.rebuild([&] { state.value = 1; });
  state.rebuild([&] { state.value = 2; });
  // The first call asks the host for a frame and the other two join it. Their functions still both
  // take effect, leaving value at 2.
  EXPECT_EQ(t.host().frameRequests, requests + 1);
  t.pumpFrame();
  EXPECT_EQ(state.builds, 2) << "one rebuild for three requests";
  EXPECT_EQ(state.value, 2);

  const int presented = t.host().presentedFrames;
  // A frame with nothing dirty is still presented, but builds nothing.
  t.pumpFrame();
  EXPECT_EQ(state.builds, 2) << "nothing dirty, nothing rebuilt";
  EXPECT_EQ(t.host().presentedFrames, presented + 1);
}

TEST(Elements, AttachBuildChangeAndRemove) {
  auto log = std::make_shared<Log>();
  Tester t(make<Slot>(make<Probe>("outer", log, make<Probe>("inner", log))));
  t.pumpFrame();
  EXPECT_THAT(*log, ElementsAre("outer attach", "outer build", "inner attach", "inner build"));

  log->clear();
  auto& slot = t.state<SlotState>(byType<Slot>());
  // The same types in the same places keep their states, which hear of the new configuration
  // before they build again. The log would say "attach" if they had been replaced.
  slot.put(make<Probe>("outer2", log, make<Probe>("inner2", log)));
  t.pumpFrame();
  EXPECT_THAT(*log, ElementsAre("outer2 changed from outer", "outer2 build",
                                "inner2 changed from inner", "inner2 build"));

  log->clear();
  slot.put(nullptr);
  t.pumpFrame();
  // Removal runs from the innermost element outwards, the reverse of attaching.
  EXPECT_THAT(*log, ElementsAre("inner2 remove", "outer2 remove"));
}

TEST(Elements, StateSurvivesRebuildsAndAChangeForARemovedElementIsDropped) {
  auto log = std::make_shared<Log>();
  Tester t(make<Slot>(make<Probe>("a", log)));
  t.pumpFrame();
  // Shares ownership of the state, so it can still be examined after the tree has dropped it.
  auto state = t.findOne(byType<Probe>()).state()->shared_from_this();
  auto& slot = t.state<SlotState>(byType<Slot>());
  for (int i = 0; i < 3; ++i) {
    slot.put(make<Probe>("a", log));
    t.pumpFrame();
    EXPECT_EQ(t.findOne(byType<Probe>()).state(), state.get());
  }
  EXPECT_TRUE(state->isAttached());

  slot.put(make<Box>(1.0, 1.0));
  t.pumpFrame();
  EXPECT_FALSE(state->isAttached());
  EXPECT_THROW(state->context(), StateError);
  bool applied = false;
  // On a detached state, rebuild neither runs the function nor requests a frame, so a late
  // callback cannot change a removed element.
  state->rebuild([&] { applied = true; });
  EXPECT_FALSE(applied);
  EXPECT_FALSE(t.frameRequested());
}

TEST(Elements, ChildrenMatchByKeyAndUnkeyedByTypeInOrder) {
  auto log = std::make_shared<Log>();
  // Without a key argument the probe gets an empty ElementKey and is matched by type and order.
  auto probe = [&](const char* name, const char* key = nullptr) {
    return make<Probe>(name, log, nullptr, key ? ElementKey(key) : ElementKey());
  };
  Tester t(make<Slot>(make<VerticalGroup>(
      std::vector<ElementPtr>{probe("a", "a"), probe("b", "b"), probe("c", "c"), probe("u")})));
  t.pumpFrame();
  auto stateOf = [&](const char* key) { return t.findOne(byKey(ElementKey(key))).state(); };
  State* a = stateOf("a");
  State* c = stateOf("c");
  // The unkeyed probe cannot be looked up by key, so it is taken by its position as the last one.
  State* u = t.findAll(byType<Probe>()).back()->state();

  log->clear();
  // The keyed probes come back in another order, b is left out and a box of another type is put
  // first. Probe a moves from index 0 to 3, and the unkeyed u from 3 to 1, where it is the first
  // unkeyed probe and so matches u2.
  t.state<SlotState>(byType<Slot>())
      .put(make<VerticalGroup>(std::vector<ElementPtr>{make<Box>(1.0, 1.0), probe("u2"),
                                                       probe("c2", "c"), probe("a2", "a")}));
  t.pumpFrame();
  EXPECT_EQ(stateOf("a"), a);
  EXPECT_EQ(stateOf("c"), c);
  EXPECT_EQ(t.findAll(byType<Probe>()).front()->state(), u);
  EXPECT_FALSE(t.exists(byKey(ElementKey("b"))));
  EXPECT_THAT(*log, ::testing::Contains("b remove"));
  // No probe may be attached anew: each of the three that remain must have reused its state.
  EXPECT_THAT(*log, ::testing::Not(::testing::Contains(::testing::HasSubstr("attach"))));
}

TEST(Elements, ATypeChangeReplacesTheState) {
  auto log = std::make_shared<Log>();
  Tester t(make<Slot>(make<Probe>("a", log)));
  t.pumpFrame();
  log->clear();
  // The slot's child turns from a Probe into a Padded, so the old probe goes although the new
  // subtree has a probe one level deeper. The old subtree is removed before the new one is
  // attached.
  t.state<SlotState>(byType<Slot>()).put(make<Padded>(graphics::Insets{}, make<Probe>("b", log)));
  t.pumpFrame();
  EXPECT_THAT(*log, ElementsAre("a remove", "b attach", "b build"));
}

TEST(Elements, TheSameConfigurationPlacedAgainIsNotRebuilt) {
  auto log = std::make_shared<Log>();
  // The very same object is placed in both trees. An equal but separately made probe would be a
  // new configuration and would not test this.
  const ElementPtr constant = make<Probe>("constant", log);
  Tester t(make<Slot>(make<Padded>(graphics::Insets{}, constant)));
  t.pumpFrame();
  auto& slot = t.state<SlotState>(byType<Slot>());
  slot.put(make<Padded>(graphics::Insets::all(4), constant));
  t.pumpFrame();
  // Still the one build of the first frame, while the new inset of 4 moves the probe from 0 to 4.
  EXPECT_EQ(t.state<ProbeState>(byType<Probe>()).builds, 1);
  EXPECT_EQ(t.rectOf(byType<Probe>()).left, 4) << "but it is laid out anew";
}

TEST(Elements, GlobalKeyFindsStateAndLaidOutBox) {
  auto log = std::make_shared<Log>();
  GlobalKey key;
  EXPECT_EQ(key.context(), nullptr);
  // The group lets its child be smaller than the window and centres it: x = (800 - 110) / 2.
  Tester t(make<Slot>(make<VerticalGroup>(std::vector<ElementPtr>{
               make<Padded>(graphics::Insets{10, 20, 0, 0},
                            make<Box>(100.0, 50.0, make<Probe>("k", log, nullptr, key)))})),
           {800, 600}, 1.25);
  EXPECT_FALSE(key.box()) << "not attached yet";
  t.pumpFrame();
  ASSERT_TRUE(key.stateAs<ProbeState>());
  auto box = key.box();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->size, (graphics::Size{100, 50}));
  // The padded child is 10 + 100 = 110 wide and starts at 345; its left inset adds 10, giving 355.
  // The top is just the inset of 20.
  EXPECT_EQ(box->position, (graphics::Offset{355, 20}));
  EXPECT_EQ(box->devicePixelRatio, 1.25);

  // Emptying the slot detaches the probe, after which the key finds no context, state or box.
  t.state<SlotState>(byType<Slot>()).put(nullptr);
  t.pumpFrame();
  EXPECT_EQ(key.context(), nullptr);
  EXPECT_EQ(key.state(), nullptr);
  EXPECT_FALSE(key.box());
}

TEST(Elements, FailuresOfAfterFrameCallbacksAreReportedAndTheRestRun) {
  // Declared before the tester so that it outlives it and can still collect errors while the tree
  // is taken down.
  qv::testing::UnhandledErrors errors;
  Tester t(make<ColorBox>(graphics::Color{}));
  bool second = false;
  t.runtime().addAfterFrameCallback([] { throw Error("broken callback"); });
  t.runtime().addAfterFrameCallback([&] { second = true; });
  t.pumpFrame();
  EXPECT_TRUE(second);
  EXPECT_THAT(errors.texts(), ElementsAre("broken callback"));
}

TEST(Elements, AFailingBuildIsReportedAndTheFrameGoesOn) {
  qv::testing::UnhandledErrors errors;
  Tester t(make<Slot>(make<ColorBox>(graphics::Color{})));
  t.pumpFrame();
  const int presented = t.host().presentedFrames;
  t.state<SlotState>(byType<Slot>())
      .put(make<Padded>(graphics::Insets{}, make<BuildFunction>([](BuildScope&) -> ElementPtr {
                          throw Error("bad build");
                        })));
  t.pumpFrame();
  EXPECT_THAT(errors.texts(), ElementsAre("bad build"));
  EXPECT_EQ(t.host().presentedFrames, presented + 1);
  // A failed build must not ask for another frame, or the same failure would repeat with each one.
  EXPECT_FALSE(t.frameRequested());
}

}  // namespace
}  // namespace qv::ui::test
