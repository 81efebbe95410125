#pragma once

// The Material theme: colour from a seed, type scale and component defaults.
#include "toolkit/theme/components.h"
#include "toolkit/theme/scheme.h"
#include "toolkit/theme/theme_data.h"
#include "toolkit/theme/type_scale.h"
