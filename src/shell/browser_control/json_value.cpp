/*
 * Decodes JSON text into a channel value in one pass. decodeJson() runs the nlohmann SAX parser
 * over a ValueBuilder, whose callbacks return false to stop it. Open containers stand on a stack
 * of frames: put() adds a finished value to the innermost one, and close() turns a finished frame
 * into a value for its parent. With no frame open, the value is the document's result.
 */
#include "shell/browser_control/json_value.h"

#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "toolkit/runtime/errors.h"

namespace qv::shell {
namespace {

using Json = nlohmann::json;

// Builds the value while the parser walks the text, without an intermediate document.
class ValueBuilder final : public nlohmann::json_sax<Json> {
 public:
  bool null() override { return put(channels::Value()); }
  bool boolean(bool v) override { return put(channels::Value(v)); }
  bool number_integer(number_integer_t v) override {
    return put(channels::Value(static_cast<std::int64_t>(v)));
  }
  bool number_unsigned(number_unsigned_t v) override {
    // 9223372036854775807 still fits and stays an integer; 9223372036854775808 becomes a double,
    // as a cast to the signed type would change its value.
    if (v > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
      return put(channels::Value(static_cast<double>(v)));
    }
    return put(channels::Value(static_cast<std::int64_t>(v)));
  }
  bool number_float(number_float_t v, const string_t&) override {
    return put(channels::Value(static_cast<double>(v)));
  }
  bool string(string_t& v) override { return put(channels::Value(std::move(v))); }
  bool binary(binary_t&) override { return fail("binary values are not JSON"); }
  bool start_object(std::size_t) override { return open(true); }
  bool key(string_t& k) override {
    // Waits in this frame until its value is complete; a nested object keeps its keys in a frame
    // of its own and does not disturb it.
    frames_.back().key = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception&) override {
    error_ = "invalid JSON at byte " + std::to_string(position);
    return false;
  }

  channels::Value take() { return std::move(*result_); }
  const std::string& error() const { return error_; }

 private:
  struct Frame {
    bool isMap;
    channels::List list;
    channels::Map map;
    std::string key;
    // Where each key sits in `map`: a repeated key replaces the earlier value, as in pages.
    std::unordered_map<std::string, std::size_t> index;
  };

  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }
  bool open(bool isMap) {
    // Tested before the push, so 256 open containers are accepted and the 257th is refused.
    if (frames_.size() >= kMaxJsonDepth) {
      return fail("JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    }
    frames_.push_back(Frame{isMap, {}, {}, {}, {}});
    return true;
  }
  bool close() {
    // The frame leaves the stack before put(), so that its value lands in the parent and not in
    // itself.
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    return put(frame.isMap ? channels::Value(std::move(frame.map))
                           : channels::Value(std::move(frame.list)));
  }
  bool put(channels::Value v) {
    if (frames_.empty()) {
      result_.emplace(std::move(v));
    } else if (Frame& top = frames_.back(); top.isMap) {
      // For {"a":1,"b":2,"a":3} the index holds a at 0 and b at 1; the second a finds 0 and
      // overwrites there, leaving a=3 before b=2. The index copies the key, which may therefore be
      // moved into the map below.
      auto [it, added] = top.index.try_emplace(top.key, top.map.size());
      if (added) {
        top.map.emplace_back(channels::Value(std::move(top.key)), std::move(v));
      } else {
        top.map[it->second].second = std::move(v);
      }
      top.key.clear();
    } else {
      top.list.push_back(std::move(v));
    }
    return true;
  }

  std::vector<Frame> frames_;
  std::optional<channels::Value> result_;
  std::string error_;
};

}  // namespace

channels::Value decodeJson(std::string_view text) {
  ValueBuilder builder;
  // The parser's default strict mode also refuses text after the document. take() dereferences the
  // result, which is sure to be set only after a successful parse.
  if (!Json::sax_parse(text.begin(), text.end(), &builder) || builder.error().size()) {
    throw Error(builder.error().empty() ? std::string("invalid JSON") : builder.error());
  }
  return builder.take();
}

}  // namespace qv::shell
