/*
 * Carries one call through to the page it is for: the decoder gives a variant, std::visit picks
 * the overload of Apply for the command it holds, and that calls the page. Each overload returns a
 * Pending<Value>, ready at once for a plain setter or finished after the page's own step, so the
 * caller waits the same way for both.
 */
#include "browser_plugin/chromium/instance_commands.h"

#include <variant>

#include "protocol/commands.h"

namespace qv::browser_plugin {
namespace {

using channels::Value;

runtime::Pending<Value> done() {
  return runtime::Pending<Value>::value(Value());
}

// The step is taken by value so that it lives in the coroutine's frame; a reference could dangle
// once the caller had returned.
runtime::Pending<Value> after(runtime::Pending<void> step) {
  co_await std::move(step);
  co_return Value();
}

runtime::Pending<Value> identifierOf(runtime::Pending<std::string> step) {
  std::string id = co_await std::move(step);
  // An empty identifier becomes the same default Value that a command without a result gives.
  co_return id.empty() ? Value() : Value(id);
}

// A command type added to the variant needs an overload here, or the visit does not compile.
struct Apply {
  PageInstance& page;

  runtime::Pending<Value> operator()(const protocol::command::LoadUrl& c) {
    return after(page.loadUrl(c.url));
  }
  runtime::Pending<Value> operator()(const protocol::command::AddScript& c) {
    return identifierOf(page.addScript(c.source));
  }
  runtime::Pending<Value> operator()(const protocol::command::SetBackgroundColor& c) {
    return after(page.setBackgroundColor(c.argb));
  }
  runtime::Pending<Value> operator()(const protocol::command::SetContextMenus& c) {
    page.setContextMenus(c.menus);
    return done();
  }
  runtime::Pending<Value> operator()(const protocol::command::SetPopupPolicy& c) {
    page.setPopupPolicy(c.policy());
    return done();
  }
  runtime::Pending<Value> operator()(const protocol::command::GoBack&) {
    return after(page.goBack());
  }
  runtime::Pending<Value> operator()(const protocol::command::SetSize& c) {
    return after(page.setSize(c.width, c.height, c.scale));
  }
  runtime::Pending<Value> operator()(const protocol::command::SetCursorPos& c) {
    page.setCursorPos(c.x, c.y);
    return done();
  }
  runtime::Pending<Value> operator()(const protocol::command::SetPointerButton& c) {
    page.setPointerButton(c.button, c.state);
    return done();
  }
  runtime::Pending<Value> operator()(const protocol::command::SetPointerUpdate& c) {
    page.setPointerUpdate(c);
    return done();
  }
  runtime::Pending<Value> operator()(const protocol::command::SetScrollDelta& c) {
    page.setScrollDelta(c.dx, c.dy);
    return done();
  }
};

}  // namespace

runtime::Pending<Value> applyInstanceCommand(PageInstance& page, const channels::MethodCall& call) {
  return std::visit(Apply{page}, protocol::decodeInstanceCommand(call));
}

}  // namespace qv::browser_plugin
