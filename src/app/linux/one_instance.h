#pragma once

#include <memory>
#include <variant>

#include "app/linux/data_folder.h"
#include "platform/linux/single_instance.h"

namespace qv::app {

// This start's claim on the user's profile: the held instance, or, when another program
// holds the profile, the status this start ends with once it asked that one to the front.
// Without a usable data folder there is nothing to hold; the engine's start reports why.
std::variant<std::unique_ptr<platform::linux_platform::SingleInstance>, int> claimProfile(
    const DataFolder& data);

}  // namespace qv::app
