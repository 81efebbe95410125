#pragma once

// A scripted stand-in for the native browser plugin, on the native side of a messenger.
// It serves the global channel "io.qzr.webview.win" and, for every instance it creates, the
// instance channel ".../<textureId>" and the events channel ".../<textureId>/events". It
// records every message it receives, decoded, in order; answers each method the way the test
// scripted it (or by its standard behaviour); sends events and error events; and calls the
// shell on an instance channel.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "toolkit/channels/codec.h"
#include "toolkit/channels/messenger.h"
#include "toolkit/channels/value.h"
#include "toolkit/runtime/pending.h"

namespace qv::testing {

inline constexpr char kFakeWebviewGlobalChannel[] = "io.qzr.webview.win";

// How the plugin answers one call.
class Answer {
 public:
  enum class Kind { standard, value, error, notImplemented, rawBytes };

  // What the plugin does by itself: "initialize" creates an instance and replies
  // {"textureId": id}; "dispose" destroys the instance; "getWebViewVersion" replies with the
  // version; "addScriptToExecuteOnDocumentCreated" with a script id; "listen"/"cancel" start
  // and stop the event flow; the instance commands reply absent; anything else is not
  // implemented.
  static Answer standard() { return Answer(Kind::standard); }
  static Answer value(channels::Value v);
  static Answer error(std::string code, std::optional<std::string> message = std::nullopt,
                      channels::Value details = {});
  static Answer notImplemented() { return Answer(Kind::notImplemented); }
  // Replies with these bytes as they are (an undecodable reply, for instance).
  static Answer rawBytes(channels::Bytes bytes);

  // The same answer, given only when the test releases the call.
  Answer held() const;

  Kind kind() const { return kind_; }
  bool isHeld() const { return held_; }

 private:
  friend class FakeBrowserPlugin;
  explicit Answer(Kind kind) : kind_(kind) {}

  Kind kind_;
  bool held_ = false;
  channels::Value value_;
  std::string code_;
  std::optional<std::string> message_;
  channels::Bytes raw_;
};

// One message the plugin received.
struct ReceivedCall {
  std::string channel;
  std::string method;
  channels::Value arguments;
  channels::Bytes bytes;  // exactly as it arrived
};

class FakeBrowserPlugin {
 public:
  // Serves the global channel on `native` at once.
  explicit FakeBrowserPlugin(channels::Endpoint& native);
  ~FakeBrowserPlugin();
  FakeBrowserPlugin(const FakeBrowserPlugin&) = delete;
  FakeBrowserPlugin& operator=(const FakeBrowserPlugin&) = delete;

  static std::string instanceChannel(std::int64_t textureId);
  static std::string eventsChannel(std::int64_t textureId);

  // ---- Scripting ----
  // Every later call of `method` gets this answer (until scripted again).
  void script(const std::string& method, Answer answer);
  // The next call of `method` gets this answer; queued answers go first, in order.
  void scriptOnce(const std::string& method, Answer answer);
  void setNextTextureId(std::int64_t id) { nextTextureId_ = id; }
  void setVersion(std::optional<std::string> version) { version_ = std::move(version); }
  // Stops serving a channel (global, instance or events): the shell's calls find no handler.
  void stopServing(const std::string& channel);

  // ---- Held calls ----
  std::size_t heldCount(const std::string& method) const;
  // Answers the oldest held call of `method` with its scripted answer, or with `answer`.
  // Fails the test when there is none.
  void release(const std::string& method);
  void release(const std::string& method, Answer answer);

  // ---- What arrived ----
  const std::vector<ReceivedCall>& received() const { return received_; }
  std::vector<ReceivedCall> received(const std::string& method) const;
  // Method names in arrival order, optionally of one channel.
  std::vector<std::string> methods() const;
  std::vector<std::string> methods(const std::string& channel) const;
  std::size_t count(const std::string& method) const { return received(method).size(); }
  void clearReceived() { received_.clear(); }

  // ---- Instances ----
  const std::set<std::int64_t>& instances() const { return instances_; }
  bool isListening(std::int64_t textureId) const { return listening_.count(textureId) > 0; }
  // Serves the channels of an instance as "initialize" does (for tests that script the reply).
  void createInstance(std::int64_t textureId);

  // ---- Talking to the shell ----
  // Sends {"type": type, "value": value} as an event of the instance.
  void sendEvent(std::int64_t textureId, const std::string& type, const channels::Value& value);
  // Sends this value as it is, map or not.
  void sendRawEvent(std::int64_t textureId, const channels::Value& event);
  void sendErrorEvent(std::int64_t textureId, const std::string& code,
                      const std::optional<std::string>& message = std::nullopt);
  void sendEndOfStream(std::int64_t textureId);
  // Calls the shell on the instance channel; the result is the shell's reply.
  runtime::Pending<channels::Value> callShell(std::int64_t textureId, const std::string& method,
                                              const channels::Value& arguments = {});

 private:
  struct Held {
    std::string method;
    std::string channel;
    channels::Value arguments;
    Answer answer;
    channels::Reply reply;
  };

  void serve(const std::string& channel);
  void onMessage(const std::string& channel, channels::Bytes message, channels::Reply reply);
  Answer answerFor(const std::string& method);
  void answer(const std::string& channel, const std::string& method,
              const channels::Value& arguments, const Answer& answer, const channels::Reply& reply);
  channels::Bytes standardReply(const std::string& channel, const std::string& method,
                                const channels::Value& arguments);
  void destroyInstance(std::int64_t textureId);

  channels::Endpoint* native_;
  std::vector<ReceivedCall> received_;
  std::map<std::string, Answer> scripted_;
  std::map<std::string, std::deque<Answer>> queued_;
  std::deque<Held> held_;
  std::set<std::int64_t> instances_;
  std::set<std::int64_t> listening_;
  std::set<std::string> served_;
  std::map<std::string, std::int64_t> instanceOfChannel_;
  std::int64_t nextTextureId_ = 1;
  std::optional<std::string> version_ = "120.0.2210.91";
  int scriptCount_ = 0;
};

}  // namespace qv::testing
