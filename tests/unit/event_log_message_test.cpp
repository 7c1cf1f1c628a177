// Event-log messages: one informational entry per message in a service run, a line on standard
// output in a direct run, at most 255 characters either way.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

namespace {

// Stands in for the start-up that would choose the run mode: runningAsService decides whether
// WriteEventLog goes to the event log or to standard output, and serviceName becomes the event
// source. Both are set by hand, since the tests call WriteEventLog directly.
struct Fixture {
    FakePlatform fake;
    ServiceModule module{fake.os};
    explicit Fixture(bool asService) {
        module.runningAsService = asService;
        std::strcpy(module.serviceName, "Vespera");
    }
};

}  // namespace

TEST(EventLogMessage, AServiceRunMakesOneInformationalEntryUnderTheServiceName) {
    const char* texts[] = {"Service started", "Service stopped", "Handler not installed",
                           "Bad service request"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Fixture f(true);
        f.module.WriteEventLog("%s", text);

        // Stops the test if there is no entry, as the next checks read entries[0].
        ASSERT_EQ(f.fake.eventLog.entries.size(), 1u);
        EXPECT_EQ(f.fake.eventLog.entries[0].source, "Vespera");
        EXPECT_EQ(f.fake.eventLog.entries[0].type, kEventLogInformationType);
        EXPECT_EQ(f.fake.eventLog.entries[0].text, text);
        // The source lives for this one message only.
        EXPECT_EQ(f.fake.eventLog.registered.size(), 1u);
        EXPECT_EQ(f.fake.eventLog.deregistered, 1);
        EXPECT_TRUE(f.fake.eventLog.open.empty());
        EXPECT_TRUE(f.fake.console.out.empty());
    }
}

TEST(EventLogMessage, ADirectRunWritesTheTextAndANewlineToStandardOutputOnly) {
    Fixture f(false);
    f.module.WriteEventLog("Service started");
    // Arguments are formatted in a direct run too, and the newline comes from the module, not from
    // the caller's text.
    f.module.WriteEventLog("step %d of %s", 3, "four");
    EXPECT_EQ(f.fake.console.out, "Service started\nstep 3 of four\n");
    EXPECT_TRUE(f.fake.eventLog.registered.empty());
    EXPECT_TRUE(f.fake.eventLog.entries.empty());
}

TEST(EventLogMessage, AFailedRegistrationDropsTheMessageSilently) {
    Fixture f(true);
    // The fake still records the attempt, hence one registered source below. No handle came back,
    // so nothing may be deregistered, and the text must not fall back to the console.
    f.fake.eventLog.failRegistration = true;
    f.module.WriteEventLog("Service started");
    EXPECT_EQ(f.fake.eventLog.registered.size(), 1u);
    EXPECT_TRUE(f.fake.eventLog.entries.empty());
    EXPECT_EQ(f.fake.eventLog.deregistered, 0);
    EXPECT_TRUE(f.fake.console.out.empty());
    EXPECT_TRUE(f.fake.console.err.empty());
}

TEST(EventLogMessage, TextBeyond255CharactersIsCut) {
    // The lengths straddle the limit: 255 is kept whole and 256 loses one character. Length 0 must
    // still produce an entry or an empty line.
    const size_t lengths[] = {0, 1, 254, 255, 256, 300, 1000};
    for (size_t length : lengths) {
        for (bool asService : {true, false}) {
            SCOPED_TRACE(testing::Message() << length << (asService ? " service" : " direct"));
            Fixture f(asService);
            std::string text;
            // Cycling through the alphabet makes a shifted or misplaced cut show up as a different
            // text. At 256 characters the kept part ends in 'u' (254 % 26 = 20) and the 'v' after
            // it is dropped.
            for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
            f.module.WriteEventLog("%s", text.c_str());

            const std::string kept = text.substr(0, length < 255 ? length : 255);
            if (asService) {
                ASSERT_EQ(f.fake.eventLog.entries.size(), 1u);
                EXPECT_EQ(f.fake.eventLog.entries[0].text, kept);
            } else {
                // The limit covers the text alone, and the newline is added after the cut: 300
                // characters come out as 255 plus the newline.
                EXPECT_EQ(f.fake.console.out, kept + "\n");
            }
        }
    }
}
