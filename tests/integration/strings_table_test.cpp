// The compiled string table: every row whole in UTF-8, cut to size - 1 bytes with a NUL.
#include <gtest/gtest.h>

#include <string>

#include "platform/linux/strings.h"

// Loads each listed id into a buffer filled with 'x', then checks the text, the returned length in
// bytes without the NUL, and that the byte just past the given size is untouched. Ids 99 and 117
// must give an empty string and length 0.
TEST(StringsTable, LoadStringCutsToTheBufferAndNamesEveryRow) {
    struct Case {
        uint32_t id;
        int size;
        const char* text;
    };
    const Case cases[] = {
        {100, 256, "Vespera"},
        {100, 8, "Vespera"},
        {100, 7, "Vesper"},
        {100, 1, ""},
        {102, 32, "電源OFF"},
        {104, 32, "強制＆電源OFF"},
        {108, 16, "毎日"},
        {109, 16, "%d日"},
        {116, 16, "土曜"},
        {105, 192, "%s %02d:%02d 時刻指定型シャットダウン（%s）を行います。"},
        {99, 16, ""},
        {117, 16, ""},
    };
    LinuxStrings strings;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " in " << c.size);
        // Larger than the biggest size in the table, 256, so that buffer[c.size] is a valid
        // element in every case.
        char buffer[300];
        std::fill(buffer, buffer + sizeof buffer, 'x');
        const int length = strings.LoadString(1, c.id, buffer, c.size);
        EXPECT_EQ(std::string(buffer), c.text);
        EXPECT_EQ(length, static_cast<int>(std::string(c.text).size()));
        EXPECT_EQ(buffer[c.size], 'x') << "nothing written past the buffer";
    }
}
