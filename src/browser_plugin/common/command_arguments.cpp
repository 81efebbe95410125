/*
 * Turns a method call into one typed command, or throws. decodeInstanceCommand() matches the
 * method's name, then reads each value through a Reader, which checks its type and carries the
 * method and the value's label for the error text. listOf() and entry() check the container before
 * anything is read from it; argbOf(), buttonOf() and phaseOf() check the range of a number already
 * read. No state is kept between calls.
 */
#include "browser_plugin/common/command_arguments.h"

#include <cmath>
#include <limits>

#include "toolkit/channels/errors.h"

namespace qv::browser_plugin {
namespace {

using channels::Value;

// Being noreturn, it lets the checks below go straight on to use the value, and phaseOf() end
// without a return.
[[noreturn]] void wrong(const std::string& method, const std::string& what) {
  throw TypeError(method + ": " + what);
}

std::string describe(const Value& v) {
  if (v.isNull() || v.isString()) return v.typeName();
  return (v.isInt() ? "an " : "a ") + std::string(v.typeName());
}

// Reads one argument, or one entry of the argument, as the method needs it.
class Reader {
 public:
  // The method's name is kept by reference, so it must outlive the Reader; the label is owned,
  // since callers pass temporaries.
  Reader(const std::string& method, std::string what) : method_(method), what_(std::move(what)) {}

  // The reference points into `v` and lasts no longer than it.
  const std::string& text(const Value& v) const {
    if (!v.isString()) mismatch(v, "text");
    return v.asString();
  }
  bool boolean(const Value& v) const {
    if (!v.isBool()) mismatch(v, "a boolean");
    return v.asBool();
  }
  std::int64_t integer(const Value& v) const {
    if (!v.isInt()) mismatch(v, "an integer");
    return v.asInt();
  }
  // Integers are taken too: a whole number may travel as one.
  double number(const Value& v) const {
    double d = 0;
    if (v.isDouble()) {
      d = v.asDouble();
    } else if (v.isInt()) {
      // Whole numbers beyond 2^53 may be rounded here.
      d = static_cast<double>(v.asInt());
    } else {
      mismatch(v, "a number");
    }
    // NaN and the infinities stop here, so no command carries one.
    if (!std::isfinite(d)) wrong(method_, what_ + " is not a finite number");
    return d;
  }

 private:
  [[noreturn]] void mismatch(const Value& v, const char* expected) const {
    wrong(method_, what_ + " is " + describe(v) + ", expected " + expected);
  }
  const std::string& method_;
  std::string what_;
};

// The count must match exactly: callers index the list without further checks, and extra items are
// refused too.
const channels::List& listOf(const std::string& method, const Value& v, std::size_t count) {
  if (!v.isList()) {
    wrong(method,
          "the argument is " + describe(v) + ", expected a list of " + std::to_string(count));
  }
  const auto& list = v.asList();
  if (list.size() != count) {
    wrong(method, "takes a list of " + std::to_string(count) + ", got " +
                      std::to_string(list.size()) + " items");
  }
  return list;
}

// A missing key is told apart from a value of the wrong type, which the Reader reports later.
const Value& entry(const std::string& method, const Value& map, const char* key) {
  if (!map.isMap()) {
    wrong(method, "the argument is " + describe(map) + ", expected a map");
  }
  const Value* v = map.find(key);
  if (!v) wrong(method, std::string("\"") + key + "\" is missing");
  return *v;
}

Reader argument(const std::string& method) {
  return Reader(method, "the argument");
}

Reader item(const std::string& method, std::size_t index) {
  return Reader(method, "item " + std::to_string(index));
}

std::uint32_t argbOf(const std::string& method, std::int64_t color) {
  // Sent as a signed 32-bit number; an unsigned one is as good.
  if (color < std::numeric_limits<std::int32_t>::min() ||
      color > std::numeric_limits<std::uint32_t>::max()) {
    wrong(method, "the colour " + std::to_string(color) + " does not fit in 32 bits");
  }
  // The conversion wraps modulo 2^32, so -16777216 and 4278190080 both give 0xFF000000.
  return static_cast<std::uint32_t>(color);
}

PointerButton buttonOf(const std::string& method, std::int64_t number) {
  // Checked before the cast, so that no number past tertiary becomes a PointerButton.
  if (number < 0 || number > static_cast<std::int64_t>(PointerButton::tertiary)) {
    wrong(method, "no pointer button has the number " + std::to_string(number));
  }
  return static_cast<PointerButton>(number);
}

TouchPhase phaseOf(const std::string& method, std::int64_t number) {
  switch (number) {
    case 1:
      return TouchPhase::down;
    case 4:
      return TouchPhase::up;
    case 5:
      return TouchPhase::update;
    default:
      wrong(method, "no pointer event kind has the number " + std::to_string(number));
  }
}

}  // namespace

InstanceCommand decodeInstanceCommand(const channels::MethodCall& call) {
  const std::string& m = call.method;
  const Value& a = call.arguments;
  if (m == "loadUrl") return command::LoadUrl{argument(m).text(a)};
  if (m == "addScriptToExecuteOnDocumentCreated") return command::AddScript{argument(m).text(a)};
  if (m == "setBackgroundColor") {
    return command::SetBackgroundColor{argbOf(m, argument(m).integer(a))};
  }
  if (m == "setDefaultContextMenusEnabled") {
    return command::SetContextMenus{argument(m).boolean(a) ? ContextMenus::shown
                                                           : ContextMenus::hidden};
  }
  if (m == "setPopupWindowPolicy") {
    // Only the type is checked here; the number's meaning is left to popupPolicyFromNumber().
    return command::SetPopupPolicy{popupPolicyFromNumber(argument(m).integer(a))};
  }
  // Its arguments are not looked at.
  if (m == "goBack") return command::GoBack{};
  if (m == "setSize") {
    const auto& l = listOf(m, a, 3);
    // Braces evaluate left to right, so with several bad items the first is the one reported.
    return command::SetSize{item(m, 0).number(l[0]), item(m, 1).number(l[1]),
                            item(m, 2).number(l[2])};
  }
  if (m == "setCursorPos") {
    const auto& l = listOf(m, a, 2);
    return command::SetCursorPos{item(m, 0).number(l[0]), item(m, 1).number(l[1])};
  }
  if (m == "setPointerButton") {
    // Both keys are looked up before either value is read, so a missing "isDown" is reported ahead
    // of a "button" of the wrong type.
    const Value& button = entry(m, a, "button");
    const Value& isDown = entry(m, a, "isDown");
    return command::SetPointerButton{
        buttonOf(m, Reader(m, "\"button\"").integer(button)),
        Reader(m, "\"isDown\"").boolean(isDown) ? ButtonState::down : ButtonState::up};
  }
  if (m == "setPointerUpdate") {
    const auto& l = listOf(m, a, 6);
    return command::SetPointerUpdate{item(m, 0).integer(l[0]), phaseOf(m, item(m, 1).integer(l[1])),
                                     item(m, 2).number(l[2]),  item(m, 3).number(l[3]),
                                     item(m, 4).number(l[4]),  item(m, 5).number(l[5])};
  }
  if (m == "setScrollDelta") {
    const auto& l = listOf(m, a, 2);
    return command::SetScrollDelta{item(m, 0).number(l[0]), item(m, 1).number(l[1])};
  }
  // Another error type than for bad arguments, so a caller can tell an unknown method from a wrong
  // call.
  throw channels::MissingHandlerError("Unknown method " + m);
}

std::int64_t decodeTextureId(const channels::MethodCall& call) {
  return Reader(call.method, "the texture id").integer(call.arguments);
}

}  // namespace qv::browser_plugin
