// FakeProfile: the settings file as a table of keys the test fills. Keys match ignoring case;
// integers read like the real reader (sign, digits up to the first non-digit, default otherwise).
#pragma once

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/profile.h"

class FakeProfile : public Profile {
public:
    void Set(const std::string& key, const std::string& value) { values[Lower(key)] = value; }

    int32_t GetInt(const char* section, const char* key, int32_t defaultValue, const char* path) override {
        Note(section, key, path);
        auto it = values.find(Lower(key));
        if (it == values.end()) return defaultValue;
        const char* text = it->second.c_str();
        const char* digits = (*text == '-' || *text == '+') ? text + 1 : text;
        if (!std::isdigit(static_cast<unsigned char>(*digits))) return defaultValue;
        return static_cast<int32_t>(std::strtol(text, nullptr, 10));
    }
    uint32_t GetString(const char* section, const char* key, const char* defaultValue, char* buffer,
                       uint32_t size, const char* path) override {
        Note(section, key, path);
        auto it = values.find(Lower(key));
        const std::string text = it == values.end() ? std::string(defaultValue) : it->second;
        if (size == 0) return 0;
        size_t length = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(buffer, text.data(), length);
        buffer[length] = '\0';
        return static_cast<uint32_t>(length);
    }

    std::map<std::string, std::string> values;  // lower-cased key -> value
    std::vector<std::string> keysRead;          // in the order asked
    std::string lastSection;
    std::string lastPath;

private:
    static std::string Lower(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    void Note(const char* section, const char* key, const char* path) {
        keysRead.push_back(key);
        lastSection = section;
        lastPath = path;
    }
};
