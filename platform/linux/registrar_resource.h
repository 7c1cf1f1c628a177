// The registrar script, resources/vespera.rgs, compiled into the program by the build.
#pragma once

#include <cstddef>

extern const unsigned char kRegistrarScriptResource[];
extern const size_t kRegistrarScriptResourceSize;
