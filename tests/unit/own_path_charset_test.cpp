// An executable path that the narrow charset cannot hold (on Windows a character outside the ANSI
// code page) is refused before any switch or run, with its message and a non-zero exit: the
// narrow calls would find no settings file and register a service that cannot start. The
// conversion itself is the system's, shown under Wine by tests/windows/own_path_charset.sh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

namespace {
constexpr char kAppIdKey[] = "HKCR\\AppID\\{34FD6A3F-5954-4317-A8BE-3D457B01D011}";
}

TEST(OwnPathCharset, APathOutsideTheCharsetRunsNoSwitchAndNoRun) {
    const char* const tails[] = {"",        " -Service", " -RegServer", " -UnregServer",
                                 " -Check", " -Help",    " -Version"};
    for (const char* tail : tails) {
        SCOPED_TRACE(tail);
        FakePlatform fake;
        fake.registry.AddKey("HKCR\\AppID");
        fake.registry.AddKey(kAppIdKey);
        fake.runtime.pathInCharset = false;
        fake.runtime.commandLine = std::string("vespera") + tail;
        ServiceModule module(fake.os);
        const int code = module.ProcessEntry();
        EXPECT_EQ(code, 1113);  // ERROR_NO_UNICODE_TRANSLATION
        const std::string text = FakeStrings::Row(kStringPathNotInCharset);
        EXPECT_EQ(fake.console.err, "Vespera: " + text + "\n");
        EXPECT_TRUE(fake.console.out.empty());
        ASSERT_EQ(fake.eventLog.entries.size(), 1u);
        EXPECT_EQ(fake.eventLog.entries[0].text, text);
        EXPECT_EQ(fake.com.calls, std::vector<std::string>{"ModuleInit"});
        EXPECT_EQ(fake.dispatcher.dispatcherCalls, 0);
        EXPECT_EQ(fake.runtime.instanceLockCalls, 0);
        EXPECT_EQ(fake.files.opens, 0);
        EXPECT_TRUE(fake.services.calls.empty());
    }
}
