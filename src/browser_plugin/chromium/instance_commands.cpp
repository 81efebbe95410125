#include "browser_plugin/chromium/instance_commands.h"

#include "toolkit/channels/errors.h"

namespace qv::browser_plugin {
namespace {

using channels::Value;

double number(const Value& v) {
  if (v.isDouble()) return v.asDouble();
  if (v.isInt()) return static_cast<double>(v.asInt());
  throw TypeError(std::string("expected a number, got ") + v.typeName());
}

const channels::List& numbers(const Value& v, std::size_t count, const std::string& method) {
  const auto& list = v.asList();
  if (list.size() != count) {
    throw TypeError(method + " takes " + std::to_string(count) + " numbers, got " +
                    std::to_string(list.size()));
  }
  return list;
}

runtime::Pending<Value> done() {
  return runtime::Pending<Value>::value(Value());
}

runtime::Pending<Value> after(runtime::Pending<void> step) {
  co_await std::move(step);
  co_return Value();
}

runtime::Pending<Value> identifierOf(runtime::Pending<std::string> step) {
  std::string id = co_await std::move(step);
  co_return id.empty() ? Value() : Value(id);
}

}  // namespace

runtime::Pending<Value> applyInstanceCommand(PageInstance& page, const channels::MethodCall& call) {
  const std::string& m = call.method;
  const Value& a = call.arguments;
  if (m == "loadUrl") return after(page.loadUrl(a.asString()));
  if (m == "addScriptToExecuteOnDocumentCreated") return identifierOf(page.addScript(a.asString()));
  if (m == "setBackgroundColor") return after(page.setBackgroundColor(a.asInt()));
  if (m == "setDefaultContextMenusEnabled") {
    page.setContextMenusEnabled(a.asBool());
    return done();
  }
  if (m == "setPopupWindowPolicy") {
    page.setPopupPolicy(a.asInt());
    return done();
  }
  if (m == "goBack") return after(page.goBack());
  if (m == "setSize") {
    const auto& l = numbers(a, 3, m);
    return after(page.setSize(number(l[0]), number(l[1]), number(l[2])));
  }
  if (m == "setCursorPos") {
    const auto& l = numbers(a, 2, m);
    page.setCursorPos(number(l[0]), number(l[1]));
    return done();
  }
  if (m == "setPointerButton") {
    const Value* button = a.find("button");
    const Value* isDown = a.find("isDown");
    if (!a.isMap() || !button || !isDown) throw TypeError("setPointerButton takes a map");
    page.setPointerButton(button->asInt(), isDown->asBool());
    return done();
  }
  if (m == "setPointerUpdate") {
    const auto& l = numbers(a, 6, m);
    page.setPointerUpdate(l[0].asInt(), l[1].asInt(), number(l[2]), number(l[3]), number(l[4]),
                          number(l[5]));
    return done();
  }
  if (m == "setScrollDelta") {
    const auto& l = numbers(a, 2, m);
    page.setScrollDelta(number(l[0]), number(l[1]));
    return done();
  }
  throw channels::MissingHandlerError("Unknown method " + m);
}

}  // namespace qv::browser_plugin
