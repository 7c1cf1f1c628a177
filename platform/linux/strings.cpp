// The compiled string table and LoadString over it.
#include "platform/linux/strings.h"

#include <cstring>

namespace {

// Finds a text by its number in a table fixed at compile time and copies it into the caller's
// buffer.
struct StringRow {
    uint32_t id;
    const char* text;
};

// Turns each entry of the included list into one row of the array.
#define VESPERA_STRING(id, text) {id, text},
constexpr StringRow kRows[] = {
#include "resources/string_table.h"
};
#undef VESPERA_STRING

const char* FindRow(uint32_t id) {
    for (const StringRow& row : kRows)
        if (row.id == id) return row.text;
    return nullptr;
}

}  // namespace

int LinuxStrings::LoadString(Handle, uint32_t id, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    const char* text = FindRow(id);
    if (text == nullptr) {
        buffer[0] = '\0';
        return 0;
    }
    size_t length = std::strlen(text);
    const size_t room = static_cast<size_t>(size) - 1;
    // A longer text is cut to leave room for the null: with size 4, "Hello" becomes "Hel" and 3 is
    // returned.
    if (length > room) length = room;
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}
