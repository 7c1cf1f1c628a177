// The unit file's text and the quoting of the executable path for ExecStart=.
#include <gtest/gtest.h>

#include <string>

#include "platform/linux/unit_file.h"

TEST(UnitFile, ExecStartWordKeepsThePathExactlyThatPath) {
    struct Case {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {"/usr/sbin/vespera", "\"/usr/sbin/vespera\""},
        {"/opt/my tools/vespera", "\"/opt/my tools/vespera\""},
        {"/opt/a\"b/vespera", "\"/opt/a\\\"b/vespera\""},
        {"/opt/a\\b/vespera", "\"/opt/a\\\\b/vespera\""},
        {"/opt/100%/vespera", "\"/opt/100%%/vespera\""},
        {"/opt/a;b $HOME/v", "\"/opt/a;b $HOME/v\""},
        {"/opt/new\nline/v", "\"/opt/new\\x0aline/v\""},
        {"/opt/\xE3\x82\xB5/v", "\"/opt/\xE3\x82\xB5/v\""},
    };
    for (const Case& c : cases) EXPECT_EQ(ExecStartWord(c.path), c.expected) << c.path;
}

TEST(UnitFile, IsANotifyServiceWithoutAnInstallSection) {
    const std::string text = UnitFileText("Vespera", "/opt/my tools/vespera");
    EXPECT_EQ(text,
              "[Unit]\nDescription=Vespera\n\n[Service]\nType=notify\n"
              "ExecStart=\"/opt/my tools/vespera\"\n");
    EXPECT_EQ(text.find("[Install]"), std::string::npos);
    EXPECT_EQ(UnitFileText("50% \nname", "/v").find("Description=50%% name\n"), 7u);
}
