#pragma once

#include "toolkit/ui/element.h"

namespace qv::shell {

inline constexpr const char* kApplicationTitle = "Quorvane";
inline constexpr std::uint32_t kThemeSeed = 0xFF465FFF;

// The root view: the application frame around the one screen.
class VelmoraApp final : public ui::StatelessElement {
 public:
  VelmoraApp() = default;
  ui::ElementPtr build(ui::BuildScope& context) const override;
};

}  // namespace qv::shell
