#include "support/fake_browser_plugin.h"

#include <gtest/gtest.h>

#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/method_channel.h"

namespace qv::testing {
namespace {

using channels::Value;

bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

const std::set<std::string> kInstanceCommands = {
    "loadUrl",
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

}  // namespace

Answer Answer::value(Value v) {
  Answer a(Kind::value);
  a.value_ = std::move(v);
  return a;
}

Answer Answer::error(std::string code, std::optional<std::string> message, Value details) {
  Answer a(Kind::error);
  a.code_ = std::move(code);
  a.message_ = std::move(message);
  a.value_ = std::move(details);
  return a;
}

Answer Answer::rawBytes(channels::Bytes bytes) {
  Answer a(Kind::rawBytes);
  a.raw_ = std::move(bytes);
  return a;
}

Answer Answer::held() const {
  Answer a = *this;
  a.held_ = true;
  return a;
}

FakeBrowserPlugin::FakeBrowserPlugin(channels::Endpoint& native) : native_(&native) {
  serve(kFakeWebviewGlobalChannel);
}

FakeBrowserPlugin::~FakeBrowserPlugin() {
  for (const auto& channel : served_) native_->setHandler(channel, nullptr);
}

std::string FakeBrowserPlugin::instanceChannel(std::int64_t textureId) {
  return std::string(kFakeWebviewGlobalChannel) + "/" + std::to_string(textureId);
}

std::string FakeBrowserPlugin::eventsChannel(std::int64_t textureId) {
  return instanceChannel(textureId) + "/events";
}

void FakeBrowserPlugin::serve(const std::string& channel) {
  served_.insert(channel);
  native_->setHandler(channel, [this, channel](channels::Bytes message, channels::Reply reply) {
    onMessage(channel, std::move(message), std::move(reply));
  });
}

void FakeBrowserPlugin::stopServing(const std::string& channel) {
  served_.erase(channel);
  native_->setHandler(channel, nullptr);
}

void FakeBrowserPlugin::createInstance(std::int64_t textureId) {
  instances_.insert(textureId);
  instanceOfChannel_[instanceChannel(textureId)] = textureId;
  instanceOfChannel_[eventsChannel(textureId)] = textureId;
  serve(instanceChannel(textureId));
  serve(eventsChannel(textureId));
}

void FakeBrowserPlugin::destroyInstance(std::int64_t textureId) {
  if (instances_.erase(textureId) == 0) return;
  listening_.erase(textureId);
  for (const auto& channel : {instanceChannel(textureId), eventsChannel(textureId)}) {
    instanceOfChannel_.erase(channel);
    stopServing(channel);
  }
}

void FakeBrowserPlugin::onMessage(const std::string& channel, channels::Bytes message,
                                  channels::Reply reply) {
  channels::MethodCall call;
  try {
    call = channels::decodeMethodCall(message);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "fake browser plugin: undecodable message on " << channel << ": " << e.what();
    reply(channels::encodeError("decode", std::string(e.what()), Value()));
    return;
  }
  received_.push_back(ReceivedCall{channel, call.method, call.arguments, message});
  Answer chosen = answerFor(call.method);
  if (chosen.isHeld()) {
    held_.push_back(Held{call.method, channel, call.arguments, chosen, std::move(reply)});
    return;
  }
  answer(channel, call.method, call.arguments, chosen, reply);
}

Answer FakeBrowserPlugin::answerFor(const std::string& method) {
  if (auto q = queued_.find(method); q != queued_.end() && !q->second.empty()) {
    Answer a = q->second.front();
    q->second.pop_front();
    return a;
  }
  if (auto s = scripted_.find(method); s != scripted_.end()) return s->second;
  return Answer::standard();
}

void FakeBrowserPlugin::answer(const std::string& channel, const std::string& method,
                               const Value& arguments, const Answer& a,
                               const channels::Reply& reply) {
  switch (a.kind()) {
    case Answer::Kind::standard:
      reply(standardReply(channel, method, arguments));
      return;
    case Answer::Kind::value:
      reply(channels::encodeSuccess(a.value_));
      return;
    case Answer::Kind::error:
      reply(channels::encodeError(a.code_, a.message_, a.value_));
      return;
    case Answer::Kind::notImplemented:
      reply({});
      return;
    case Answer::Kind::rawBytes:
      reply(a.raw_);
      return;
  }
}

channels::Bytes FakeBrowserPlugin::standardReply(const std::string& channel,
                                                 const std::string& method,
                                                 const Value& arguments) {
  if (channel == kFakeWebviewGlobalChannel) {
    if (method == "initialize") {
      const std::int64_t id = nextTextureId_++;
      createInstance(id);
      return channels::encodeSuccess(Value::map({{"textureId", Value(id)}}));
    }
    if (method == "dispose") {
      if (arguments.isInt()) destroyInstance(arguments.asInt());
      return channels::encodeSuccess(Value());
    }
    if (method == "getWebViewVersion") {
      return channels::encodeSuccess(version_ ? Value(*version_) : Value());
    }
    if (method == "reclaimFocus") return channels::encodeSuccess(Value());
    return {};
  }
  auto instance = instanceOfChannel_.find(channel);
  if (instance == instanceOfChannel_.end()) return {};
  if (endsWith(channel, "/events")) {
    if (method == "listen") {
      listening_.insert(instance->second);
      return channels::encodeSuccess(Value());
    }
    if (method == "cancel") {
      listening_.erase(instance->second);
      return channels::encodeSuccess(Value());
    }
    return {};
  }
  if (method == "addScriptToExecuteOnDocumentCreated") {
    return channels::encodeSuccess(Value("script-" + std::to_string(++scriptCount_)));
  }
  if (kInstanceCommands.contains(method)) return channels::encodeSuccess(Value());
  return {};
}

void FakeBrowserPlugin::script(const std::string& method, Answer a) {
  scripted_.insert_or_assign(method, std::move(a));
}

void FakeBrowserPlugin::scriptOnce(const std::string& method, Answer a) {
  queued_[method].push_back(std::move(a));
}

std::size_t FakeBrowserPlugin::heldCount(const std::string& method) const {
  std::size_t n = 0;
  for (const auto& h : held_) n += h.method == method ? 1 : 0;
  return n;
}

void FakeBrowserPlugin::release(const std::string& method) {
  for (auto it = held_.begin(); it != held_.end(); ++it) {
    if (it->method != method) continue;
    Answer a = it->answer;
    a.held_ = false;
    release(method, a);
    return;
  }
  ADD_FAILURE() << "fake browser plugin: no held call of " << method;
}

void FakeBrowserPlugin::release(const std::string& method, Answer a) {
  for (auto it = held_.begin(); it != held_.end(); ++it) {
    if (it->method != method) continue;
    Held held = std::move(*it);
    held_.erase(it);
    answer(held.channel, held.method, held.arguments, a, held.reply);
    return;
  }
  ADD_FAILURE() << "fake browser plugin: no held call of " << method;
}

std::vector<ReceivedCall> FakeBrowserPlugin::received(const std::string& method) const {
  std::vector<ReceivedCall> out;
  for (const auto& r : received_) {
    if (r.method == method) out.push_back(r);
  }
  return out;
}

std::vector<std::string> FakeBrowserPlugin::methods() const {
  std::vector<std::string> out;
  for (const auto& r : received_) out.push_back(r.method);
  return out;
}

std::vector<std::string> FakeBrowserPlugin::methods(const std::string& channel) const {
  std::vector<std::string> out;
  for (const auto& r : received_) {
    if (r.channel == channel) out.push_back(r.method);
  }
  return out;
}

void FakeBrowserPlugin::sendEvent(std::int64_t textureId, const std::string& type,
                                  const Value& value) {
  sendRawEvent(textureId, Value::map({{"type", Value(type)}, {"value", value}}));
}

void FakeBrowserPlugin::sendRawEvent(std::int64_t textureId, const Value& event) {
  channels::EventSink(*native_, eventsChannel(textureId)).success(event);
}

void FakeBrowserPlugin::sendErrorEvent(std::int64_t textureId, const std::string& code,
                                       const std::optional<std::string>& message) {
  channels::EventSink(*native_, eventsChannel(textureId)).error(code, message);
}

void FakeBrowserPlugin::sendEndOfStream(std::int64_t textureId) {
  channels::EventSink(*native_, eventsChannel(textureId)).endOfStream();
}

runtime::Pending<Value> FakeBrowserPlugin::callShell(std::int64_t textureId,
                                                     const std::string& method,
                                                     const Value& arguments) {
  return channels::MethodChannel(*native_, instanceChannel(textureId)).invoke(method, arguments);
}

}  // namespace qv::testing
