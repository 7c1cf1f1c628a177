// FakeRegistry: the registry in memory. Key paths are kept as "HKCR\AppID\..." with names matched
// ignoring case; values hold their data bytes. Refused access and open-handle leaks can be tested.
#pragma once

#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "platform/registry.h"

// Two maps model the registry: `keys` holds each key path with its values, and `handles` ties each
// open handle to a path. Opening or creating goes through OpenPath, which applies the scripted
// refusals and issues the handle; value calls and DeleteKey then turn the handle back into a path
// and answer 6 when it is not open. AddKey and SetValue let a test fill the tree directly,
// bypassing handles, refusals and the write count.
class FakeRegistry : public Registry {
public:
    // Creates a key and its parents; "HKCR\\AppID\\{...}".
    void AddKey(const std::string& path) {
        std::string prefix;
        size_t start = 0;
        while (true) {
            size_t end = path.find('\\', start);
            prefix = path.substr(0, end);
            // Indexing creates an empty entry only where there is none, so values of an existing
            // key survive. For "HKCR\AppID\X" the passes add "hkcr", "hkcr\appid" and
            // "hkcr\appid\x".
            keys[Lower(prefix)];
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    bool HasKey(const std::string& path) const { return keys.count(Lower(path)) != 0; }
    bool HasValue(const std::string& path, const std::string& name) const {
        auto it = keys.find(Lower(path));
        return it != keys.end() && it->second.count(Lower(name)) != 0;
    }
    // The data bytes of a value, "" when missing.
    std::string Value(const std::string& path, const std::string& name) const {
        auto it = keys.find(Lower(path));
        if (it == keys.end()) return {};
        auto v = it->second.find(Lower(name));
        return v == it->second.end() ? std::string() : v->second;
    }
    void SetValue(const std::string& path, const std::string& name, const std::string& data) {
        AddKey(path);
        keys[Lower(path)][Lower(name)] = data;
    }

    uint32_t Open(RegKey& out, RegRoot root, const char* subkey, uint32_t access) override {
        return OpenPath(out, RootName(root) + "\\" + subkey, access, false);
    }
    uint32_t Open(RegKey& out, const RegKey& parent, const char* subkey, uint32_t access) override {
        auto it = handles.find(parent.handle());
        if (it == handles.end()) return 6;  // ERROR_INVALID_HANDLE
        return OpenPath(out, it->second + "\\" + subkey, access, false);
    }
    uint32_t Create(RegKey& out, RegRoot root, const char* subkey, uint32_t access) override {
        return OpenPath(out, RootName(root) + "\\" + subkey, access, true);
    }
    // `size` is the buffer's capacity on entry and the data's length on success. A 4-byte value
    // asked for with size 3 returns 234 with size set to 4 and `data` untouched; a missing value
    // leaves `size` as it was.
    uint32_t QueryValue(const RegKey& key, const char* name, void* data, uint32_t& size) override {
        auto it = handles.find(key.handle());
        if (it == handles.end()) return 6;
        auto& values = keys[Lower(it->second)];
        // A null name means the key's default value, stored under the empty name; SetString maps
        // it the same way.
        auto v = values.find(Lower(name != nullptr ? name : ""));
        if (v == values.end()) return kErrorFileNotFound;
        uint32_t needed = static_cast<uint32_t>(v->second.size());
        if (needed > size) {
            size = needed;
            return 234;  // ERROR_MORE_DATA
        }
        std::memcpy(data, v->second.data(), needed);
        size = needed;
        return 0;
    }
    uint32_t SetString(const RegKey& key, const char* name, const char* text,
                       uint32_t length) override {
        auto it = handles.find(key.handle());
        if (it == handles.end()) return 6;
        // Checked again here, so a key put in `writeDenied` after it was opened still refuses the
        // write.
        if (writeDenied.count(Lower(it->second)) != 0) return kErrorAccessDenied;
        // Exactly `length` bytes are kept, embedded zeros included; a terminator is stored only if
        // the caller counted it.
        keys[Lower(it->second)][Lower(name != nullptr ? name : "")] = std::string(text, length);
        ++writes;
        return 0;
    }
    // Stored as its four data bytes, least significant first, as the Linux tree keeps them.
    uint32_t SetDword(const RegKey& key, const char* name, uint32_t value) override {
        const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                               static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
        // Going through SetString applies the same handle and refusal checks and counts the write.
        // The explicit length matters: 5 is stored as 05 00 00 00, which a zero-terminated copy
        // would cut to one byte.
        return SetString(key, name, bytes, sizeof bytes);
    }
    uint32_t DeleteValue(const RegKey& key, const char* name) override {
        auto it = handles.find(key.handle());
        if (it == handles.end()) return 6;
        return keys[Lower(it->second)].erase(Lower(name)) != 0 ? 0 : kErrorFileNotFound;
    }
    // A key's values go with it, since both share one map entry. Handles open on the key stay in
    // `handles` until they are closed.
    uint32_t DeleteKey(const RegKey& parent, const char* subkey) override {
        auto it = handles.find(parent.handle());
        if (it == handles.end()) return 6;
        const std::string path = Lower(it->second + "\\" + subkey);
        if (keys.count(path) == 0) return kErrorFileNotFound;
        auto next = keys.upper_bound(path);
        if (next != keys.end() && next->first.rfind(path + "\\", 0) == 0) return kErrorAccessDenied;
        keys.erase(path);
        return 0;
    }
    // Closing a handle that is not open changes nothing.
    void CloseKey(Handle key) override { handles.erase(key); }

    size_t OpenHandles() const { return handles.size(); }

    std::map<std::string, std::map<std::string, std::string>> keys;  // lower-cased path -> values
    std::map<Handle, std::string> handles;                           // open key -> its path
    std::set<std::string> denied;       // lower-cased key paths that refuse every open (5)
    std::set<std::string> writeDenied;  // lower-cased key paths that refuse KEY_WRITE (5)
    // Successful SetString and SetDword calls; refused ones are not counted.
    int writes = 0;
    Handle nextHandle = 100;

private:
    static std::string Lower(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    static std::string RootName(RegRoot root) {
        return root == RegRoot::ClassesRoot ? "HKCR" : "HKLM";
    }
    uint32_t OpenPath(RegKey& out, const std::string& path, uint32_t access, bool create) {
        const std::string key = Lower(path);
        // Refusals come before the existence check, so a denied path answers access denied even
        // when the key is absent, and Create adds nothing there.
        if (denied.count(key) != 0) return kErrorAccessDenied;
        if (access == kKeyWrite && writeDenied.count(key) != 0) return kErrorAccessDenied;
        if (keys.count(key) == 0) {
            if (!create) return kErrorFileNotFound;
            AddKey(path);
        }
        // Numbers count upwards and are not reused here, so a closed handle stays invalid instead
        // of reaching a key opened later.
        Handle h = nextHandle++;
        // The path keeps the caller's spelling, so each use of it as an index into `keys` must
        // lower it first.
        handles[h] = path;
        out.Take(this, h);
        return 0;
    }
};
