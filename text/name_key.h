// The keys by which names are compared ignoring case: a listed program name and each name a
// process goes by are turned into keys the same way, and two names are the same when their keys
// are equal byte for byte. A key is the name's first characters (a count of characters, not of
// bytes), folded by the platform's case rules (platform/text.h: Unicode simple case folding of
// UTF-8 on Linux, the ANSI code page's rules on Windows).
#pragma once

#include <cstddef>

#include "platform/text.h"

// Writes the key of the first `maxChars` characters of `name` to `key` (`size` bytes with its
// NUL; `key` may be `name` itself) and returns its length.
size_t NameKey(Text& text, const char* name, size_t maxChars, char* key, size_t size);

// The key of a name that the system keeps to its first `cutBytes` bytes whatever its characters
// (the kernel's command name): made once, compared with each listed name's key.
struct CutNameKey {
    char key[512] = {};    // the key of the name's whole characters
    size_t length = 0;     // of the key
    bool cut = false;      // the name fills the system's bytes: it may go on beyond them
    bool partial = false;  // its last character was cut short, and is not in the key
};
void MakeCutNameKey(Text& text, const char* cutName, size_t cutBytes, CutNameKey& cutKey);

// True when the name of `cutKey` can be the start of a name whose key is `key`: it is the whole
// name, or the name goes on beyond the cut. A character cut short at the end stands for any
// character that folds to the key's next one. An empty name stands for none.
bool StandsFor(const CutNameKey& cutKey, const char* key);
