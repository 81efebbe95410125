#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qv::channels {

class Value;
using List = std::vector<Value>;
// Entries keep their insertion order, which is also their order on the wire.
using Map = std::vector<std::pair<Value, Value>>;

// A value the channels carry: absent, boolean, integer, double, UTF-8 text, list or map.
class Value {
 public:
  using Variant = std::variant<std::monostate, bool, std::int64_t, double, std::string, List, Map>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : data_(b) {}
  Value(int i) : data_(std::int64_t{i}) {}
  Value(std::int64_t i) : data_(i) {}
  Value(double d) : data_(d) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(std::string_view s) : data_(std::string(s)) {}
  Value(List l) : data_(std::move(l)) {}
  Value(Map m) : data_(std::move(m)) {}

  static Value list(std::initializer_list<Value> items) { return Value(List(items)); }
  static Value map(std::initializer_list<std::pair<Value, Value>> entries) {
    return Value(Map(entries));
  }

  bool isNull() const { return std::holds_alternative<std::monostate>(data_); }
  bool isBool() const { return std::holds_alternative<bool>(data_); }
  bool isInt() const { return std::holds_alternative<std::int64_t>(data_); }
  bool isDouble() const { return std::holds_alternative<double>(data_); }
  bool isString() const { return std::holds_alternative<std::string>(data_); }
  bool isList() const { return std::holds_alternative<List>(data_); }
  bool isMap() const { return std::holds_alternative<Map>(data_); }

  // Typed reads; a value of another type throws a TypeError naming both types.
  bool asBool() const;
  std::int64_t asInt() const;
  double asDouble() const;
  const std::string& asString() const;
  const List& asList() const;
  const Map& asMap() const;

  // The entry of a map under a text key; nullptr when absent or when this is not a map.
  const Value* find(std::string_view key) const;

  const Variant& variant() const { return data_; }
  const char* typeName() const;

  friend bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

 private:
  Variant data_;
};

// A readable rendering for messages and test output.
std::string toDebugString(const Value& value);

}  // namespace qv::channels
