// The registrar script: keys under a root (HKCR, HKLM), each with an optional default value
// (= s 'text'), named values (val Name = s 'text', or val Name = d 4 for a 32-bit number,
// decimal or 0x hexadecimal, bare or quoted) and subkeys in braces; a key marked NoRemove
// is never deleted at unregistration, one marked ForceRemove is deleted before it is written.
// Names are bare words or quoted with '…' ('' stands for one quote).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/registry.h"

struct RegistrarValue {
    std::string name;        // "" for the key's default value
    uint32_t type = kRegSz;  // kRegSz: `text`; kRegDword: `number`
    std::string text;
    uint32_t number = 0;
};

struct RegistrarKey {
    std::string name;
    bool noRemove = false;
    bool forceRemove = false;
    std::vector<RegistrarValue> values;
    std::vector<RegistrarKey> subkeys;
};

struct RegistrarRoot {
    RegRoot root = RegRoot::ClassesRoot;
    std::vector<RegistrarKey> keys;
};

// Parses the whole script; false (and `roots` partly filled) on any syntax it does not know.
bool ParseRegistrarScript(const char* text, size_t length, std::vector<RegistrarRoot>& roots);
