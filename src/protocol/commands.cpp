/*
 * Translates commands between their typed form and the method name and argument that travel on a
 * channel. Encoding takes the name from a table by the variant's index and the argument from a
 * visitor. Decoding looks the name up in the same table, and its position picks the case that
 * reads the argument. The tables, the variants and the switch cases therefore have to keep one
 * order, and each argument's layout is written down twice, in Arguments and in the decoder. The
 * replies that carry data are handled at the end.
 */
#include "protocol/commands.h"

#include <array>
#include <limits>

#include "toolkit/channels/errors.h"
#include "toolkit/channels/value_reader.h"

namespace qv::protocol {
namespace {

using channels::Value;
using channels::ValueReader;

// One name per alternative, in the variants' order.
const std::array<std::string, std::variant_size_v<GlobalCommand>> kGlobalMethods = {
    "getWebViewVersion", "initialize", "dispose", "reclaimFocus"};
// The position ties everything together: "goBack" is entry 5, GoBack is alternative 5 and case 5
// in decodeInstance builds it. One name too many does not compile, but one too few leaves an empty
// string at the end.
const std::array<std::string, std::variant_size_v<InstanceCommand>> kInstanceMethods = {
    "loadUrl",
    "addScriptToExecuteOnDocumentCreated",
    "setBackgroundColor",
    "setDefaultContextMenusEnabled",
    "setPopupWindowPolicy",
    "goBack",
    "setSize",
    "setCursorPos",
    "setPointerButton",
    "setPointerUpdate",
    "setScrollDelta",
};

constexpr char kArgument[] = "the argument";

// Names a list element in error messages, counting from 0.
std::string item(std::size_t index) {
  return "item " + std::to_string(index);
}

// The result is below N, since an unknown name throws. The switches on it rely on that and let
// default stand for the last name.
template <std::size_t N>
std::size_t indexOf(const std::array<std::string, N>& names, const std::string& method) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == method) return i;
  }
  throw channels::MissingHandlerError("Unknown method " + method);
}

// Takes -2147483648 to 4294967295, so -1 and 4294967295 both become 0xFFFFFFFF. The range is
// checked before the cast, which would silently drop the higher bits.
std::uint32_t argbOf(const ValueReader& read, std::int64_t color) {
  // Sent as a signed 32-bit number; an unsigned one is as good.
  if (color < std::numeric_limits<std::int32_t>::min() ||
      color > std::numeric_limits<std::uint32_t>::max()) {
    read.fail("the colour " + std::to_string(color) + " does not fit in 32 bits");
  }
  return static_cast<std::uint32_t>(color);
}

// Each command's argument, both ways.
struct Arguments {
  // Commands without data send a default Value, and the decoders do not look at it.
  Value operator()(const command::GetWebViewVersion&) const { return {}; }
  Value operator()(const command::Initialize&) const { return {}; }
  Value operator()(const command::Dispose& c) const { return Value(c.textureId); }
  Value operator()(const command::ReclaimFocus&) const { return {}; }
  Value operator()(const command::LoadUrl& c) const { return Value(c.url); }
  Value operator()(const command::AddScript& c) const { return Value(c.source); }
  // 0xFF000000 travels as -16777216, which argbOf turns back into the same bits.
  Value operator()(const command::SetBackgroundColor& c) const {
    // Bit 31 becomes the sign.
    return Value(std::int64_t{static_cast<std::int32_t>(c.argb)});
  }
  Value operator()(const command::SetContextMenus& c) const {
    return Value(c.menus == ContextMenus::shown);
  }
  Value operator()(const command::SetPopupPolicy& c) const { return Value(c.number); }
  Value operator()(const command::GoBack&) const { return {}; }
  // The elements have no names on the wire, so their order here must match the indexes in case 6
  // of decodeInstance.
  Value operator()(const command::SetSize& c) const {
    return Value(channels::List{Value(c.width), Value(c.height), Value(c.scale)});
  }
  Value operator()(const command::SetCursorPos& c) const {
    return Value(channels::List{Value(c.x), Value(c.y)});
  }
  // Read back by key, so the spelling of the keys matters and their order does not.
  Value operator()(const command::SetPointerButton& c) const {
    return Value(channels::Map{{Value("button"), Value(wireNumber(c.button))},
                               {Value("isDown"), Value(c.state == ButtonState::down)}});
  }
  // The order is pointer, kind, x, y, size, pressure; case 9 of decodeInstance reads the same
  // positions.
  Value operator()(const command::SetPointerUpdate& c) const {
    return Value(channels::List{Value(c.pointer), Value(wireNumber(c.kind)), Value(c.x), Value(c.y),
                                Value(c.size), Value(c.pressure)});
  }
  Value operator()(const command::SetScrollDelta& c) const {
    return Value(channels::List{Value(c.dx), Value(c.dy)});
  }
};

// The index is a position in kInstanceMethods. A new command needs a case of its own before
// default, or its argument would be read as a scroll delta.
InstanceCommand decodeInstance(std::size_t index, const ValueReader& read, const Value& a) {
  switch (index) {
    case 0:
      return command::LoadUrl{read.text(&a, kArgument)};
    case 1:
      return command::AddScript{read.text(&a, kArgument)};
    case 2:
      return command::SetBackgroundColor{argbOf(read, read.integer(&a, kArgument))};
    case 3:
      return command::SetContextMenus{read.boolean(&a, kArgument) ? ContextMenus::shown
                                                                  : ContextMenus::hidden};
    case 4:
      // Any integer is accepted and kept as it came; it becomes a policy only when policy() is
      // called.
      return command::SetPopupPolicy{read.integer(&a, kArgument)};
    case 5:
      return command::GoBack{};
    case 6: {
      // The 3 is the length asked of read.list, and the indexing below relies on it.
      const auto& l = read.list(&a, kArgument, 3);
      return command::SetSize{read.number(&l[0], item(0)), read.number(&l[1], item(1)),
                              read.number(&l[2], item(2))};
    }
    case 7: {
      const auto& l = read.list(&a, kArgument, 2);
      return command::SetCursorPos{read.number(&l[0], item(0)), read.number(&l[1], item(1))};
    }
    case 8: {
      const std::int64_t number = read.integer(read.entry(a, kArgument, "button"), "\"button\"");
      const bool isDown = read.boolean(read.entry(a, kArgument, "isDown"), "\"isDown\"");
      const auto button = pointerButtonFromNumber(number);
      // The number is kept beside the converted button so that the message can quote it. The fail
      // call has to end the decoding, because the optional is dereferenced next.
      if (!button) read.fail("no pointer button has the number " + std::to_string(number));
      return command::SetPointerButton{*button, isDown ? ButtonState::down : ButtonState::up};
    }
    case 9: {
      const auto& l = read.list(&a, kArgument, 6);
      const std::int64_t pointer = read.integer(&l[0], item(0));
      const std::int64_t number = read.integer(&l[1], item(1));
      const auto kind = pointerEventKindFromNumber(number);
      // As with the button, an unknown number must not get past this line, since kind is
      // dereferenced below.
      if (!kind) read.fail("no pointer event kind has the number " + std::to_string(number));
      return command::SetPointerUpdate{pointer,
                                       *kind,
                                       read.number(&l[2], item(2)),
                                       read.number(&l[3], item(3)),
                                       read.number(&l[4], item(4)),
                                       read.number(&l[5], item(5))};
    }
    // Index 10, "setScrollDelta"; being the default, it also gives every path a return value.
    default: {
      const auto& l = read.list(&a, kArgument, 2);
      return command::SetScrollDelta{read.number(&l[0], item(0)), read.number(&l[1], item(1))};
    }
  }
}

}  // namespace

// Returns a reference into the static table, so nothing is built per call and the reference
// outlives the command.
const std::string& methodOf(const GlobalCommand& command) {
  return kGlobalMethods[command.index()];
}

const std::string& methodOf(const InstanceCommand& command) {
  return kInstanceMethods[command.index()];
}

Value argumentsOf(const GlobalCommand& command) {
  return std::visit(Arguments{}, command);
}

Value argumentsOf(const InstanceCommand& command) {
  return std::visit(Arguments{}, command);
}

// Only "dispose" carries an argument; whatever comes with the other three is ignored. The default
// is index 3, "reclaimFocus", as indexOf has already thrown for unknown names.
GlobalCommand decodeGlobalCommand(const channels::MethodCall& call) {
  switch (indexOf(kGlobalMethods, call.method)) {
    case 0:
      return command::GetWebViewVersion{};
    case 1:
      return command::Initialize{};
    case 2:
      return command::Dispose{ValueReader(call.method).integer(&call.arguments, "the texture id")};
    default:
      return command::ReclaimFocus{};
  }
}

// The name is looked up first, so an unknown method is reported as such whatever its argument
// holds.
InstanceCommand decodeInstanceCommand(const channels::MethodCall& call) {
  const std::size_t index = indexOf(kInstanceMethods, call.method);
  return decodeInstance(index, ValueReader(call.method), call.arguments);
}

// The key has to stay the same as the one decodeInitialized looks for.
Value encodeInitialized(std::int64_t textureId) {
  return Value::map({{"textureId", textureId}});
}

std::int64_t decodeInitialized(const Value& reply) {
  const ValueReader read("Reply to", "initialize");
  return read.integer(read.entry(reply, "the reply", "textureId"), "\"textureId\"");
}

// Null gives no value, while an empty string is returned as an empty text, so callers can tell the
// two apart. The method name is used only in the error message.
std::optional<std::string> decodeOptionalText(const Value& reply, const std::string& method) {
  if (reply.isNull()) return std::nullopt;
  if (!reply.isString()) {
    ValueReader("Reply to", method)
        .fail("the reply is " + channels::describeValue(&reply) + ", expected text or absent");
  }
  return reply.asString();
}

}  // namespace qv::protocol
