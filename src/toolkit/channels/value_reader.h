#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/channels/value.h"

namespace qv::channels {

// "absent", "text", or the type with its article ("an integer", "a map"), for messages.
std::string describeValue(const Value* value);

// Typed reads of a decoded message. A value of another type, or an absent one (nullptr),
// throws a TypeError "<context> \"<name>\": <what> is <found>, expected <type>" (without the
// name when there is none), so every reader of outside input names what was wrong in the same
// words. It only borrows its words, and builds the message only on a failure: events and
// pointer commands are read at input rate.
class ValueReader {
 public:
  explicit ValueReader(std::string_view context, std::string_view name = {})
      : context_(context), name_(name) {}

  const std::string& text(const Value* v, std::string_view what) const;
  bool boolean(const Value* v, std::string_view what) const;
  std::int64_t integer(const Value* v, std::string_view what) const;
  // A finite number; an integer is taken too, since a whole number may travel as one.
  double number(const Value* v, std::string_view what) const;
  const Value& map(const Value* v, std::string_view what) const;
  // A list of exactly `count` items.
  const List& list(const Value* v, std::string_view what, std::size_t count) const;
  // The entry under `key` of `map`, which must be a map (named `what`); absent is nullptr.
  const Value* entry(const Value& map, std::string_view what, std::string_view key) const;

  // Throws a TypeError "<context>: <message>".
  [[noreturn]] void fail(std::string_view message) const;

 private:
  [[noreturn]] void mismatch(const Value* v, std::string_view what,
                             std::string_view expected) const;

  std::string_view context_;
  std::string_view name_;
};

// `key` in double quotes, as messages name map keys.
std::string quoted(std::string_view key);

}  // namespace qv::channels
