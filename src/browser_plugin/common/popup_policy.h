#pragma once

#include <cstdint>

namespace qv::browser_plugin {

// What an instance does when its page asks for a new window (the numbers of
// "setPopupWindowPolicy"). Any other number denies.
enum class PopupPolicy {
  allow,     // 0: the window opens; where it shows is the plugin's affair
  desktop,   // 1: what a desktop app does with it; each plugin's header says what that is
  sameView,  // 2: no window: its address loads in the asking instance instead
  deny,      // any other number: the window never loads anything (the default)
};

inline constexpr PopupPolicy kDefaultPopupPolicy = PopupPolicy::deny;

PopupPolicy popupPolicyFromNumber(std::int64_t number);

}  // namespace qv::browser_plugin
