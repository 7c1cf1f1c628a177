// The registrar script: keys under a root (HKCR, HKLM), each with an optional default value
// (= s 'text'), named values (val Name = s 'text') and subkeys in braces; a key marked NoRemove
// is never deleted at unregistration, one marked ForceRemove is deleted before it is written.
// Names are bare words or quoted with '…' ('' stands for one quote). String values only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/registry.h"

struct RegistrarValue {
    std::string name;  // "" for the key's default value
    std::string text;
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
