// The usage's note on where this installation keeps its files, for a build whose layout does
// not keep them beside the executable (the usage's own text says "beside it").
#pragma once

#include "platform/platform.h"

// String row of the note: the settings file's path, then the log's directory.
constexpr uint32_t kStringUsageLayout = 1140;

// Writes the note to standard output when the layout names both places; nothing otherwise.
void PrintUsageLayout(Platform& os);
