/*
 * Reads values of an expected type and turns a mismatch into a TypeError that says where it
 * happened. The readers take a pointer, so the result of entry can be passed straight on, and a
 * missing key fails as "absent" in the same way as a null value. Every failure ends in fail, which
 * adds the context and name.
 */
#include "toolkit/channels/value_reader.h"

#include <cmath>

#include "toolkit/runtime/errors.h"

namespace qv::channels {

std::string describeValue(const Value* value) {
  if (value == nullptr || value->isNull()) return "absent";
  if (value->isString()) return "text";
  return (value->isInt() ? "an " : "a ") + std::string(value->typeName());
}

std::string quoted(std::string_view key) {
  std::string out = "\"";
  out += key;
  out += '"';
  return out;
}

// With context C, name size and message M the text is C "size": M; an empty name is left out
// together with its quotes.
void ValueReader::fail(std::string_view message) const {
  std::string text(context_);
  if (!name_.empty()) text += " " + quoted(name_);
  text += ": ";
  text += message;
  throw TypeError(text);
}

// For what "width", a text value and expected "a number", the message is "width is text, expected
// a number". The readers rely on this not returning, since they dereference v right after the
// check.
void ValueReader::mismatch(const Value* v, std::string_view what, std::string_view expected) const {
  std::string message(what);
  message += " is " + describeValue(v) + ", expected ";
  message += expected;
  fail(message);
}

const std::string& ValueReader::text(const Value* v, std::string_view what) const {
  if (v == nullptr || !v->isString()) mismatch(v, what, "text");
  return v->asString();
}

bool ValueReader::boolean(const Value* v, std::string_view what) const {
  if (v == nullptr || !v->isBool()) mismatch(v, what, "a boolean");
  return v->asBool();
}

std::int64_t ValueReader::integer(const Value* v, std::string_view what) const {
  if (v == nullptr || !v->isInt()) mismatch(v, what, "an integer");
  return v->asInt();
}

double ValueReader::number(const Value* v, std::string_view what) const {
  double d = 0;
  if (v != nullptr && v->isDouble()) {
    d = v->asDouble();
  } else if (v != nullptr && v->isInt()) {
    // Integers are accepted as numbers; beyond 2^53 in magnitude the conversion may round.
    d = static_cast<double>(v->asInt());
  } else {
    mismatch(v, what, "a number");
  }
  // Rejects NaN and the infinities, which a double value can hold.
  if (!std::isfinite(d)) fail(std::string(what) + " is not a finite number");
  return d;
}

const Value& ValueReader::map(const Value* v, std::string_view what) const {
  if (v == nullptr || !v->isMap()) mismatch(v, what, "a map");
  return *v;
}

const List& ValueReader::list(const Value* v, std::string_view what, std::size_t count) const {
  if (v == nullptr || !v->isList()) mismatch(v, what, "a list of " + std::to_string(count));
  const List& items = v->asList();
  // The length must match exactly, so callers can index up to count without further checks.
  if (items.size() != count) {
    fail("takes a list of " + std::to_string(count) + ", got " + std::to_string(items.size()) +
         " items");
  }
  return items;
}

const Value* ValueReader::entry(const Value& map, std::string_view what,
                                std::string_view key) const {
  // The parameter hides the method of the same name, hence this->. A non-map throws here, whereas
  // a missing key gives nullptr.
  return this->map(&map, what).find(key);
}

}  // namespace qv::channels
