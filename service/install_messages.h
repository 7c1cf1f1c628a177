// The texts of the installation message boxes, in the platform's narrow charset:
// VESPERA_TEXT_MANAGER_NOT_OPENED, VESPERA_TEXT_SERVICE_NOT_CREATED,
// VESPERA_TEXT_SERVICE_NOT_OPENED and VESPERA_TEXT_SERVICE_NOT_DELETED. Their bytes (Shift-JIS on
// Windows, UTF-8 on Linux) are facts of the backend the build targets.
#pragma once

#include "platform/facts.h"
