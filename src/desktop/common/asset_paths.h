#pragma once

#include <filesystem>

#include "toolkit/graphics/geometry.h"

namespace qv::desktop {

// Whether an asset's name stays inside the asset folder: not empty, no root of its own (a
// drive, a leading separator) and no ".." part. Names come from the toolkit's trees, which a
// page never writes, but a name must never reach a file outside the folder.
bool staysInsideAssets(const std::filesystem::path& name);

// Where an image of that size shows in `box`: scaled to fit whole, centred; empty at the box's
// corner for an empty image or box.
graphics::Rect fitWhole(graphics::Size image, graphics::Rect box);

}  // namespace qv::desktop
