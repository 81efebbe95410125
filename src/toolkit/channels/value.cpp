/*
 * Implements typed access to a channel value and its readable rendering. The typed reads share one
 * check that either returns a reference into the variant or throws, while lookup by key reports a
 * miss with nullptr instead.
 */
#include "toolkit/channels/value.h"

#include <cstdio>

#include "toolkit/runtime/errors.h"

namespace qv::channels {
namespace {

// Matches the stored type exactly, without conversion: asDouble on the integer 3 throws "expected
// a double, got integer".
template <class T>
const T& expect(const Value::Variant& data, const char* wanted, const Value& self) {
  if (const T* p = std::get_if<T>(&data)) return *p;
  throw TypeError(std::string("expected ") + wanted + ", got " + self.typeName());
}

}  // namespace

bool Value::asBool() const { return expect<bool>(data_, "a boolean", *this); }
std::int64_t Value::asInt() const { return expect<std::int64_t>(data_, "an integer", *this); }
double Value::asDouble() const { return expect<double>(data_, "a double", *this); }
const std::string& Value::asString() const { return expect<std::string>(data_, "a text", *this); }
const List& Value::asList() const { return expect<List>(data_, "a list", *this); }
const Map& Value::asMap() const { return expect<Map>(data_, "a map", *this); }

// A linear scan in insertion order: of duplicate text keys the first wins, and keys of other types
// are skipped. The pointer refers into this value's map, so it must not outlive that entry.
const Value* Value::find(std::string_view key) const {
  const Map* map = std::get_if<Map>(&data_);
  if (map == nullptr) return nullptr;
  for (const auto& [k, v] : *map) {
    if (const auto* s = std::get_if<std::string>(&k.data_); s != nullptr && *s == key) return &v;
  }
  return nullptr;
}

const char* Value::typeName() const {
  // The cases follow the order of the alternatives in Value::Variant; reordering those means
  // changing these.
  switch (data_.index()) {
    case 0: return "absent";
    case 1: return "boolean";
    case 2: return "integer";
    case 3: return "double";
    case 4: return "text";
    case 5: return "list";
    default: return "map";
  }
}

std::string toDebugString(const Value& value) {
  struct Visitor {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const {
      char buf[64];
      // Seventeen significant digits are enough to tell any two doubles apart, at the price of
      // output such as 0.10000000000000001 for 0.1.
      std::snprintf(buf, sizeof buf, "%.17g", d);
      std::string s(buf);
      // Keeps doubles distinct from integers: 2 becomes 2.0, while 1e+20 stays as it is. The "n"
      // leaves nan and inf without a suffix.
      if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
      return s;
    }
    // Quotes and control characters inside the text are not escaped, so this is not parseable
    // output.
    std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    std::string operator()(const List& l) const {
      std::string out = "[";
      for (std::size_t i = 0; i < l.size(); ++i) {
        if (i) out += ", ";
        // Lists and maps recurse once per nesting level.
        out += toDebugString(l[i]);
      }
      return out + "]";
    }
    std::string operator()(const Map& m) const {
      std::string out = "{";
      for (std::size_t i = 0; i < m.size(); ++i) {
        if (i) out += ", ";
        out += toDebugString(m[i].first) + ": " + toDebugString(m[i].second);
      }
      return out + "}";
    }
  };
  return std::visit(Visitor{}, value.variant());
}

}  // namespace qv::channels
