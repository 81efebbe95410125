#pragma once

// The SDK header asks for this name; mingw-w64 spells it in lower case.
#include <eventtoken.h>
