// FakeProfile: the settings file as a table of keys the test fills. Keys match ignoring case;
// integers read like the real reader (sign, digits up to the first non-digit, default otherwise,
// and outside the signed 32-bit range). The file and its section exist unless the test says not.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/profile.h"

class FakeProfile : public Profile {
public:
    void Set(const std::string& key, const std::string& value) {
        if (values.count(Lower(key)) == 0) order.push_back(key);
        values[Lower(key)] = value;
    }

    int32_t GetInt(const char* section, const char* key, int32_t defaultValue,
                   const char* path) override {
        Note(section, key, path);
        auto it = values.find(Lower(key));
        if (it == values.end() || !Readable()) return defaultValue;
        const char* text = it->second.c_str();
        const char* digits = (*text == '-' || *text == '+') ? text + 1 : text;
        if (!std::isdigit(static_cast<unsigned char>(*digits))) return defaultValue;
        const long long value = std::strtoll(text, nullptr, 10);
        if (value < INT32_MIN || value > INT32_MAX) return defaultValue;
        return static_cast<int32_t>(value);
    }
    uint32_t GetString(const char* section, const char* key, const char* defaultValue, char* buffer,
                       uint32_t size, const char* path) override {
        Note(section, key, path);
        auto it = values.find(Lower(key));
        const std::string text =
            it == values.end() || !Readable() ? std::string(defaultValue) : it->second;
        if (size == 0) return 0;
        size_t length = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(buffer, text.data(), length);
        buffer[length] = '\0';
        return static_cast<uint32_t>(length);
    }

    uint32_t FileStatus(const char*) override { return fileStatus; }
    bool HasSection(const char*, const char*) override { return fileStatus == 0 && sectionPresent; }
    bool HasKey(const char*, const char* key, const char*) override {
        return Readable() && values.count(Lower(key)) != 0;
    }
    uint32_t GetKeyNames(const char*, char* buffer, uint32_t size, const char*) override {
        if (size == 0) return 0;
        uint32_t used = 0;
        buffer[0] = '\0';
        if (!Readable()) return 0;
        for (const std::string& key : order) {
            if (used + key.size() + 2 > size) break;
            std::memcpy(buffer + used, key.c_str(), key.size() + 1);
            used += static_cast<uint32_t>(key.size()) + 1;
            buffer[used] = '\0';
        }
        return used;
    }

    // The fake keeps a table, not lines: it hands over none, so no line is named.
    uint32_t ReadLines(const char*, ProfileLineSink&, ProfileEncoding& encoding) override {
        encoding = ProfileEncoding::Utf8;
        return fileStatus;
    }

    uint32_t fileStatus = 0;  // 0 readable, 2 missing, 5 refused
    bool sectionPresent = true;
    std::map<std::string, std::string> values;  // lower-cased key -> value
    std::vector<std::string> order;             // keys as first spelled, in the order set
    std::vector<std::string> keysRead;          // in the order asked
    std::string lastSection;
    std::string lastPath;

private:
    bool Readable() const { return fileStatus == 0 && sectionPresent; }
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
