#pragma once

#include <memory>

#include "toolkit/ui/element.h"

namespace qv::shell {

// The shell's only screen: the browser host under a loading or an error overlay.
class WebAppScreen final : public ui::StatefulElement {
 public:
  WebAppScreen() = default;
  std::shared_ptr<ui::State> createState() const override;
};

inline constexpr const char* kOfflineMessage = "No internet connection";
inline constexpr const char* kDefaultErrorMessage = "Unable to load the app";
inline constexpr const char* kRetryLabel = "Retry";
inline constexpr const char* kLogoAsset = "assets/branding/logo_dark.png";

}  // namespace qv::shell
