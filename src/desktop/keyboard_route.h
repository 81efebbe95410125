#pragma once

// The route is shared by both window hosts; the shell's wiring still finds it here.
#include "desktop/common/keyboard_route.h"
