// The type library's registration on Linux: under HKEY_CLASSES_ROOT\TypeLib\{library id} the key
// 1.0 (default value the library's help string), 1.0\FLAGS ("0"), 1.0\0\win32 (default value the
// executable's path, where the library lives as a resource) and 1.0\HELPDIR (its directory).
#pragma once

#include <string>

#include "platform/registry.h"
#include "platform/types.h"

// The braced 38-character text of a GUID.
std::string GuidText(const Guid& guid);

// Returns 0, or TYPE_E_REGISTRYACCESS (0x8002801C) when a key or value cannot be written.
int32_t RegisterTypeLibrary(Registry& registry, const Guid& libraryId,
                            const std::string& executablePath);

// Removes the keys above, deepest first; missing keys are no failure. Returns 0 or
// TYPE_E_REGISTRYACCESS.
int32_t UnregisterTypeLibrary(Registry& registry, const Guid& libraryId);
