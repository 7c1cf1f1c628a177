// The end of the shutdown window. PLACEHOLDER.
#include "settings/settings.h"

int32_t DeriveShutdownEndTime(int32_t, int32_t) { return 0; }
