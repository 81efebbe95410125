#pragma once

#include <cstdint>

namespace qv::browser_plugin {

// What an instance does when its page asks for a new window (the numbers of
// "setPopupWindowPolicy"). Any other number denies.
enum class PopupPolicy {
  allow = 0,     // the window opens; where it shows is the plugin's affair
  deny = 1,      // the window never loads anything (the default)
  sameView = 2,  // no window: its address loads in the asking instance instead
};

inline constexpr PopupPolicy kDefaultPopupPolicy = PopupPolicy::deny;

PopupPolicy popupPolicyFromNumber(std::int64_t number);

}  // namespace qv::browser_plugin
