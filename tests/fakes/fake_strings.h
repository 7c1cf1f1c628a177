// FakeStrings: the real string table, so that unit tests see the real texts; it records the rows
// asked for and can be told to have no row at all for some ids.
#pragma once

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "platform/strings.h"

class FakeStrings : public Strings {
public:
    int LoadString(Handle instance, uint32_t id, char* buffer, int size) override {
        requests.push_back({instance, id, size});
        if (buffer == nullptr || size <= 0) return 0;
        const char* text = missing.count(id) != 0 ? nullptr : Row(id);
        if (text == nullptr) {
            buffer[0] = '\0';
            return 0;
        }
        size_t length = std::strlen(text);
        if (length > static_cast<size_t>(size) - 1) length = static_cast<size_t>(size) - 1;
        std::memcpy(buffer, text, length);
        buffer[length] = '\0';
        return static_cast<int>(length);
    }

    // The text of a row of the table, nullptr when there is none.
    static const char* Row(uint32_t id) {
        switch (id) {
#define VESPERA_STRING(row, text) \
    case row:                     \
        return text;
#include "resources/string_table.h"
#undef VESPERA_STRING
        }
        return nullptr;
    }

    struct Request {
        Handle instance;
        uint32_t id;
        int size;
    };
    std::vector<Request> requests;
    std::set<uint32_t> missing;  // ids answered as if the table had no such row
};
