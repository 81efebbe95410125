/*
 * Turns the number of "setPopupWindowPolicy" into a policy; negative and unknown numbers fall to
 * deny, the strictest one.
 */
#include "browser_plugin/common/popup_policy.h"

namespace qv::browser_plugin {

PopupPolicy popupPolicyFromNumber(std::int64_t number) {
  switch (number) {
    case 0:
      return PopupPolicy::allow;
    case 1:
      return PopupPolicy::desktop;
    case 2:
      return PopupPolicy::sameView;
    default:
      return PopupPolicy::deny;
  }
}

}  // namespace qv::browser_plugin
