// Files dragged over the window, to the views under them.

#include "browser_plugin/chromium/window_drops.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace qv::browser_plugin {
namespace {

using host::DragStep;
using host::DropAnswer;
using host::FileDrag;

constexpr auto enter = DragStep::enter;
constexpr auto over = DragStep::over;
constexpr auto leave = DragStep::leave;
constexpr auto drop = DragStep::drop;
constexpr auto accepted = DropAnswer::accepted;
constexpr auto refused = DropAnswer::refused;

// One call as a view received it. The defaulted comparison covers the view, step, point and paths,
// so a wrong file list fails as surely as a wrong view.
struct Heard {
  std::int64_t view;
  FileDrag drag;
  friend bool operator==(const Heard&, const Heard&) = default;
};

// GoogleTest finds this by its name and uses it in failure messages. It prints the number of files
// only, so two records that differ just in their paths look alike there.
void PrintTo(const Heard& h, std::ostream* os) {
  *os << "{" << h.view << " " << static_cast<int>(h.drag.step) << " " << h.drag.point.x << ","
      << h.drag.point.y << " " << h.drag.paths.size() << " files}";
}

// A call is recorded before it is answered, so a view that refuses still shows up in heard.
class RecordingViews : public host::FileDropTarget {
 public:
  DropAnswer fileDrag(std::int64_t view, const FileDrag& drag) override {
    heard.push_back({view, drag});
    return refusing.count(view) ? refused : accepted;
  }
  std::vector<Heard> heard;
  std::set<std::int64_t> refusing;
};

// View 7 on the left half of an 800 wide window, view 9 on the right half; beyond, the
// window's own painting.
std::optional<WindowDrops::Spot> spotAt(graphics::Offset at) {
  // The ranges are half open: x = 400 already belongs to view 9, at its own x of 0. A window point
  // of 410 thus becomes 10 in that view.
  if (at.x >= 0 && at.x < 400) return WindowDrops::Spot{7, at};
  if (at.x >= 400 && at.x < 800) return WindowDrops::Spot{9, {at.x - 400, at.y}};
  return std::nullopt;
}

TEST(WindowDrops, EachViewHearsItsDragAtItsOwnPointWithTheFiles) {
  const std::vector<std::string> files{"/home/u/a.txt", "/home/u/b c.png"};
  // A leave carries neither a point nor files, whichever way the drag left the view.
  const FileDrag left{leave, {}, {}};
  struct Step {
    DragStep step;
    graphics::Offset at;
    DropAnswer answer;
  };
  struct Case {
    const char* why;
    std::vector<Step> steps;
    std::vector<Heard> heard;
    // Views listed here refuse each step they hear; by default none does.
    std::set<std::int64_t> refusing = {};
  };
  const Case cases[] = {
      {"over a view, then dropped",
       {{enter, {10, 20}, accepted}, {over, {30, 40}, accepted}, {drop, {30, 40}, accepted}},
       {{7, {enter, {10, 20}, files}}, {7, {over, {30, 40}, files}}, {7, {drop, {30, 40}, files}}}},
      {"onto the next view, in its own pixels",
       {{enter, {10, 20}, accepted}, {over, {410, 25}, accepted}},
       {{7, {enter, {10, 20}, files}}, {7, left}, {9, {enter, {10, 25}, files}}}},
      {"onto the window's own painting, then out of the window",
       {{enter, {10, 20}, accepted}, {over, {900, 20}, refused}, {leave, {}, refused}},
       {{7, {enter, {10, 20}, files}}, {7, left}}},
      {"a view that refuses is out of the drag: no leave, entered again when reached",
       {{over, {410, 20}, refused},
        {over, {420, 20}, refused},
        {over, {10, 20}, accepted},
        {leave, {}, refused}},
       {{9, {enter, {10, 20}, files}},
        {9, {enter, {20, 20}, files}},
        {7, {enter, {10, 20}, files}},
        {7, left}},
       {9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RecordingViews views;
    views.refusing = c.refusing;
    WindowDrops drops(views, spotAt);
    for (const Step& step : c.steps) {
      // A leave is sent without paths, while the other steps carry the files each time.
      const auto paths = step.step == leave ? std::vector<std::string>{} : files;
      // The answer belongs to the view under the point. Over the window's own painting and on a
      // leave no view takes the drag, so refused is expected.
      EXPECT_EQ(drops.drag({step.step, step.at, paths}), step.answer)
          << static_cast<int>(step.step) << " at " << step.at.x;
    }
    EXPECT_EQ(views.heard, c.heard);
  }
}

}  // namespace
}  // namespace qv::browser_plugin
