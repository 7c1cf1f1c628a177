// Applying a parsed registrar script to the registry facility.
#pragma once

#include <vector>

#include "platform/linux/registrar_script.h"
#include "platform/registry.h"

// Registration creates every key (ForceRemove ones afresh) and writes every value, each string
// with its NUL. Unregistration deletes, deepest first, every key not marked NoRemove, with all
// its values, and the named values of the NoRemove keys; keys directly under a root count as
// NoRemove. A missing key is no failure. Returns 0
// or the first registry error met (the rest of the script is still applied).
uint32_t ApplyRegistrarScript(Registry& registry, const std::vector<RegistrarRoot>& roots,
                              bool doRegister);
