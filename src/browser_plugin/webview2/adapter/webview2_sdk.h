#pragma once

// The WebView2 SDK's interfaces and the system headers they stand on, included in one order.
#include <windows.h>

#include <WebView2.h>
#include <dcomp.h>
