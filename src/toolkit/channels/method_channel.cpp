/*
 * Layers method calls over raw messages. A call is encoded and sent, the other side's handler
 * produces a value or a failure, and that outcome returns as an envelope which is unpacked into
 * the caller's result. Failures are carried as exceptions on both sides and translated to bytes in
 * between.
 */
#include "toolkit/channels/method_channel.h"

namespace qv::channels {
namespace {

// Turns each outcome other than success into an exception, including a DecodeError from the
// envelope itself, so invoke needs only one catch to fail its result.
Value unwrapReply(const Bytes& reply, const std::string& method, const std::string& channel) {
  Envelope e = decodeEnvelope(reply);
  switch (e.kind) {
    case Envelope::Kind::success: return std::move(e.result);
    case Envelope::Kind::error: throw PlatformError(e.code, e.message, e.details);
    case Envelope::Kind::notImplemented: break;
  }
  throw MissingHandlerError("No implementation found for method " + method + " on channel " +
                            channel);
}

}  // namespace

runtime::Pending<Value> MethodChannel::invoke(const std::string& method,
                                              const Value& arguments) const {
  runtime::Completer<Value> completer;
  endpoint_->send(name_, encodeMethodCall(method, arguments))
      .then(
          [completer, method, channel = name_](const Bytes& reply) mutable {
            try {
              completer.complete(unwrapReply(reply, method, channel));
            } catch (...) {
              completer.completeError(std::current_exception());
            }
          },
          [completer](std::exception_ptr error) mutable { completer.completeError(error); });
  return completer.pending();
}

// Rethrows to pick the reply by exception type. The specific types must be caught before the
// general one, or a PlatformError would lose its own code and details.
Bytes encodeHandlerFailure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const PlatformError& e) {
    return encodeError(e.code(), e.message(), e.details());
  } catch (const MissingHandlerError&) {
    return {};
  } catch (const std::exception& e) {
    return encodeError("error", std::string(e.what()), Value());
  } catch (...) {
    return encodeError("error", std::string("unknown error"), Value());
  }
}

void MethodChannel::setMethodCallHandler(Handler handler) const {
  if (!handler) {
    endpoint_->setHandler(name_, nullptr);
    return;
  }
  endpoint_->setHandler(name_, [handler = std::move(handler)](Bytes message, Reply reply) {
    MethodCall call;
    try {
      call = decodeMethodCall(message);
    } catch (...) {
      // An undecodable call is still answered, with code "error", so the caller's result does not
      // stay open.
      reply(encodeHandlerFailure(std::current_exception()));
      return;
    }
    runtime::Pending<Value> result;
    try {
      result = handler(call);
    } catch (...) {
      // A handler may throw directly or return a result that fails later; both take the same
      // encoding.
      reply(encodeHandlerFailure(std::current_exception()));
      return;
    }
    result.then([reply](const Value& v) { reply(encodeSuccess(v)); },
                [reply](std::exception_ptr error) { reply(encodeHandlerFailure(error)); });
  });
}

}  // namespace qv::channels
