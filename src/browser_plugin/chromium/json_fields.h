/*
 * Reads single fields out of engine messages by way of one lookup, which yields null unless the
 * value is an object that has the key. The typed readers check the kind before they convert, so a
 * conversion is not reached with a wrong type.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::browser_plugin {

// Reads of engine messages that never throw: a missing field or one of another type reads as
// absent.

inline const nlohmann::json* field(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

inline std::optional<std::string> stringField(const nlohmann::json& object, std::string_view key) {
  auto* f = field(object, key);
  if (!f || !f->is_string()) return std::nullopt;
  return f->get<std::string>();
}

inline std::optional<std::int64_t> intField(const nlohmann::json& object, std::string_view key) {
  auto* f = field(object, key);
  // A float reads as absent even when whole: 5 is read, 5.0 is not.
  if (!f || !f->is_number_integer()) return std::nullopt;
  return f->get<std::int64_t>();
}

inline std::optional<double> numberField(const nlohmann::json& object, std::string_view key) {
  auto* f = field(object, key);
  if (!f || !f->is_number()) return std::nullopt;
  return f->get<double>();
}

inline std::optional<bool> boolField(const nlohmann::json& object, std::string_view key) {
  auto* f = field(object, key);
  if (!f || !f->is_boolean()) return std::nullopt;
  return f->get<bool>();
}

inline const nlohmann::json& objectField(const nlohmann::json& object, std::string_view key) {
  // Shared by all calls, so a missing object still gives a valid reference and lookups can be
  // chained. A found one refers into the argument, which must outlive the result.
  static const nlohmann::json empty = nlohmann::json::object();
  auto* f = field(object, key);
  return f && f->is_object() ? *f : empty;
}

}  // namespace qv::browser_plugin
