/*
 * Builds the typed read on the virtual get: an absent key stays absent, and a value of another
 * type raises an error naming that type.
 */
#include "platform/preference_store.h"

#include "toolkit/runtime/errors.h"

namespace qv::platform {

const char* preferenceTypeName(const PreferenceValue& value) {
  // The cases follow the order of the alternatives in PreferenceValue and must change with it.
  switch (value.index()) {
    case 0:
      return "a bool";
    case 1:
      return "an integer";
    case 2:
      return "a double";
    default:
      return "text";
  }
}

std::optional<std::string> PreferenceStore::getString(const std::string& key) const {
  auto value = get(key);
  if (!value) return std::nullopt;
  if (auto* text = std::get_if<std::string>(&*value)) return std::move(*text);
  throw TypeError("The preference \"" + key + "\" holds " + preferenceTypeName(*value) +
                  ", not text");
}

}  // namespace qv::platform
