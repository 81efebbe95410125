/*
 * Checks how one drag over a window becomes the steps that its views hear. Each call of route()
 * takes the window's step and the view now under the pointer, if any, compares it with the view
 * that holds the drag, and returns the steps to send, in order. The router keeps that view between
 * calls, so the steps of a case depend on those before them.
 */
#include "browser_plugin/common/drag_routing.h"

#include <gtest/gtest.h>

namespace qv::browser_plugin {
namespace {

using S = DragStep;
using Sends = std::vector<DragRouting::Send>;

// One call of route() and the whole list it must return; an empty list means no view hears
// anything.
struct Step {
  DragStep step;
  std::optional<std::int64_t> view;
  Sends want;
};

TEST(DragRouting, EachViewHearsItsOwnDragAndLeavesWhenTheDragMovesOff) {
  const std::optional<std::int64_t> none;
  struct Case {
    const char* why;
    std::vector<Step> steps;
  };
  // The window's step is not simply passed on. A drop on view 2 while view 1 holds the drag
  // becomes three sends: leave to 1, then enter and drop to 2, so a view is entered before it gets
  // a drop.
  const Case cases[] = {
      {"a drop on one view",
       {{S::enter, 1, {{1, S::enter}}},
        {S::over, 1, {{1, S::over}}},
        {S::drop, 1, {{1, S::drop}}}}},
      {"entering over the window's own painting, then reaching a view",
       {{S::enter, none, {}}, {S::over, none, {}}, {S::over, 1, {{1, S::enter}}}}},
      {"moving from one view to another",
       {{S::enter, 1, {{1, S::enter}}},
        {S::over, 2, {{1, S::leave}, {2, S::enter}}},
        {S::over, 2, {{2, S::over}}}}},
      {"moving off the views onto an overlay, then dropped there",
       {{S::enter, 1, {{1, S::enter}}}, {S::over, none, {{1, S::leave}}}, {S::drop, none, {}}}},
      {"leaving the window",
       {{S::enter, 1, {{1, S::enter}}}, {S::leave, none, {{1, S::leave}}}, {S::leave, none, {}}}},
      {"dropped on another view than the last it was over",
       {{S::enter, 1, {{1, S::enter}}},
        {S::drop, 2, {{1, S::leave}, {2, S::enter}, {2, S::drop}}}}},
      {"a drop ends the drag",
       {{S::enter, 1, {{1, S::enter}}}, {S::drop, 1, {{1, S::drop}}}, {S::leave, none, {}}}},
  };
  for (const auto& c : cases) {
    DragRouting routing;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_EQ(routing.route(c.steps[i].step, c.steps[i].view), c.steps[i].want)
          << c.why << ", step " << i;
    }
  }
}

TEST(DragRouting, AViewThatRefusedHearsNoLeaveButIsEnteredAgainWhenReached) {
  DragRouting routing;
  EXPECT_EQ(routing.route(S::enter, 1), (Sends{{1, S::enter}}));
  // Forgetting the current view clears it without a leave, so the next step over view 1 is sent as
  // enter, not over.
  routing.forget(1);
  EXPECT_EQ(routing.current(), std::nullopt);
  EXPECT_EQ(routing.route(S::over, std::nullopt), Sends{});
  EXPECT_EQ(routing.route(S::over, 1), (Sends{{1, S::enter}}));
  routing.forget(2);  // another view going changes nothing
  EXPECT_EQ(routing.route(S::leave, std::nullopt), (Sends{{1, S::leave}}));
}

}  // namespace
}  // namespace qv::browser_plugin
