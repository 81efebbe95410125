#pragma once

// Everything of the UI toolkit in one include.

#include "toolkit/ui/dialogs.h"
#include "toolkit/ui/element.h"
#include "toolkit/ui/focus.h"
#include "toolkit/ui/input.h"
#include "toolkit/ui/layout.h"
#include "toolkit/ui/material.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/pointer_event.h"
#include "toolkit/ui/semantics.h"
#include "toolkit/ui/ui_runtime.h"
#include "toolkit/ui/window_host.h"
