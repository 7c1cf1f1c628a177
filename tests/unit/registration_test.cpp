// RegisterModule and UnregisterModule: the order of their calls across COM, the registry and the
// service manager, their results, and COM released on every return after it was initialised.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "service/install_messages.h"
#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

namespace {

// Used both to create the key, in place of the registrar, and to read the values back, so the two
// sides cannot drift apart.
const std::string kAppIdKey = std::string("HKCR\\AppID\\") + kAppIdText;

// The in-memory registry, with its opens and value changes written to the shared journal.
class JournalRegistry : public FakeRegistry {
public:
    // Keeps a reference, so the journal must outlive the registry. Each override writes its entry
    // before it forwards the call, which means a refused call is recorded as well.
    explicit JournalRegistry(std::vector<std::string>& journal) : journal_(journal) {}
    // Opens from a root, as for "AppID"; the overload below opens from a parent key, as for the id
    // under it. Both have to be overridden for the journal to show the two steps of the descent.
    uint32_t Open(RegKey& out, RegRoot root, const char* subkey, uint32_t access) override {
        journal_.push_back("RegOpen " + std::string(subkey) + Access(access));
        return FakeRegistry::Open(out, root, subkey, access);
    }
    uint32_t Open(RegKey& out, const RegKey& parent, const char* subkey, uint32_t access) override {
        journal_.push_back("RegOpen " + std::string(subkey) + Access(access));
        return FakeRegistry::Open(out, parent, subkey, access);
    }
    uint32_t SetString(const RegKey& key, const char* name, const char* text,
                       uint32_t length) override {
        // Records the value's name but not its text. Tests that care about the text read it back
        // from the registry with Value().
        journal_.push_back("RegSet " + std::string(name));
        return FakeRegistry::SetString(key, name, text, length);
    }
    uint32_t DeleteValue(const RegKey& key, const char* name) override {
        journal_.push_back("RegDelete " + std::string(name));
        return FakeRegistry::DeleteValue(key, name);
    }

private:
    static std::string Access(uint32_t access) { return access == kKeyWrite ? " write" : " read"; }
    std::vector<std::string>& journal_;
};

// Gives the registry, COM, the service manager and the dialogs one common journal, which is what
// lets a test check the order of calls between them and not only within each. The module runs on
// os, so registry state must be set up in `registry`; the one inside `fake` is not used by it.
struct RegistrationFixture : ::testing::Test {
    std::vector<std::string> journal;
    FakePlatform fake;
    // Has to follow the journal in this list, because members are initialised in declaration order
    // and this one binds to it.
    JournalRegistry registry{journal};
    // Initialised by position, so the order must match the members of Platform. It is the same set
    // of fakes with the journalling registry put in the registry's place.
    Platform os{
        fake.clock,      fake.runtime,  fake.profile, fake.files,   registry,       fake.services,
        fake.dispatcher, fake.eventLog, fake.console, fake.power,   fake.processes, fake.icmp,
        fake.messages,   fake.strings,  fake.text,    fake.dialogs, fake.com, fake.loadCounters,       1};
    ServiceModule module{os};

    void SetUp() override {
        // Set by hand because these tests call the registration directly; the name then appears in
        // the service calls, in LocalService and as the event source.
        std::strcpy(module.serviceName, "Vespera");
        fake.com.journal = &journal;
        fake.services.journal = &journal;
        fake.dialogs.journal = &journal;
        // The registrar creates the AppID key, as the script says.
        fake.com.onUpdateRegistry = [this](bool doRegister) {
            // Acts only for a registration. RegisterModule opens this key for writing afterwards,
            // so without the hook it ends with error 2, as the missing-key cases show.
            if (doRegister) registry.AddKey(kAppIdKey);
        };
    }
    // The journal from the first entry that starts with `from`, up to the one before `to`.
    std::vector<std::string> Between(const std::string& from, const std::string& to) const {
        // `to` counts only once `from` has been seen, so an earlier entry with that prefix does
        // not end the part. Tests pass "~", with which no expected entry begins, to get the rest
        // of the journal. If `from` never occurs the result is empty, which is how a step is shown
        // not to have run.
        std::vector<std::string> part;
        bool in = false;
        for (const auto& call : journal) {
            if (call.rfind(to, 0) == 0 && in) break;
            if (call.rfind(from, 0) == 0) in = true;
            if (in) part.push_back(call);
        }
        return part;
    }
};

}  // namespace

TEST_F(RegistrationFixture, RegisterAsServiceRunsItsStepsInOrder) {
    fake.services.installed.insert("Vespera");  // an older entry is replaced
    EXPECT_EQ(module.RegisterModule(true, true), 0);
    // The removal looks for the entry with one pair of handles, closes both, then opens it again
    // to stop and delete it. The installer looks once more, but now the entry is gone: OpenService
    // yields no handle and a single close follows, for the manager. The AppID values are written
    // between the two, and COM is released last.
    const std::vector<std::string> expected = {
        "CoInitialize",
        // RemoveService
        "OpenManager 0xF003F", "OpenService Vespera 0x1", "CloseServiceHandle",
        "CloseServiceHandle", "OpenManager 0xF003F", "OpenService Vespera 0x10020",
        "ControlService 1", "DeleteService", "CloseServiceHandle", "CloseServiceHandle",
        "UpdateRegistryFromResource 100 register", "RegOpen AppID write",
        std::string("RegOpen ") + kAppIdText + " write", "RegDelete LocalService",
        "RegSet LocalService", "RegSet ServiceParameters",
        // InstallService
        "OpenManager 0xF003F", "OpenService Vespera 0x1", "CloseServiceHandle",
        "OpenManager 0xF003F", "CreateService Vespera", "CloseServiceHandle", "CloseServiceHandle",
        "RegisterServer typelib", "CoUninitialize"};
    EXPECT_EQ(journal, expected);
    // The stored length includes the closing NUL: 7 letters and 1 make 8 here, and "-Service" is 8
    // and 1, so 9 below. Comparing with a plain literal would miss that byte.
    EXPECT_EQ(registry.Value(kAppIdKey, "LocalService"), std::string("Vespera", 8));
    EXPECT_EQ(registry.Value(kAppIdKey, "ServiceParameters"), std::string("-Service", 9));
    // The name was there before the call too, so this count means something only together with the
    // DeleteService and CreateService entries in the journal.
    EXPECT_EQ(fake.services.installed.count("Vespera"), 1u);
    EXPECT_EQ(registry.OpenHandles(), 0u);
    EXPECT_EQ(fake.com.initialised, 0);
}

TEST_F(RegistrationFixture, RegServerRemovesTheServiceAndLocalServiceButKeepsServiceParameters) {
    fake.services.installed.insert("Vespera");
    // Leaves the state of an earlier registration as a service, so that the removal of one value
    // and the survival of the other can both be seen.
    registry.SetValue(kAppIdKey, "LocalService", std::string("Vespera", 8));
    registry.SetValue(kAppIdKey, "ServiceParameters", std::string("-Service", 9));
    EXPECT_EQ(module.RegisterModule(true, false), 0);
    EXPECT_FALSE(registry.HasValue(kAppIdKey, "LocalService"));
    EXPECT_TRUE(registry.HasValue(kAppIdKey, "ServiceParameters"));
    EXPECT_EQ(fake.services.installed.count("Vespera"), 0u);
    EXPECT_TRUE(fake.services.created.empty());
    const std::vector<std::string> tail = {"RegDelete LocalService", "RegisterServer typelib",
                                           "CoUninitialize"};
    // Taken from the deletion of LocalService to the end of the journal, so it also proves that no
    // value is written and no service is created afterwards.
    EXPECT_EQ(Between("RegDelete", "~"), tail);
}

TEST_F(RegistrationFixture, ResultIsTheServerRegistrationsWhenTheServiceEntryIsAsAsked) {
    // The registrar reports a failure, yet the fixture's hook has made the AppID key. With the key
    // writable the failure is not passed on and shows no message; the later server registration
    // decides the result.
    fake.com.updateResult = static_cast<int32_t>(0x80004005);
    fake.com.registerServerResult = static_cast<int32_t>(0x8002801C);  // TYPE_E_REGISTRYACCESS
    EXPECT_EQ(module.RegisterModule(true, true), static_cast<int32_t>(0x8002801C));
    EXPECT_TRUE(fake.dialogs.boxes.empty());
    EXPECT_EQ(fake.com.initialised, 0);
}

// A service entry that was not written, or an old one that could not be removed, ends the
// registration with the service manager's error and its message; the other steps still run.
TEST_F(RegistrationFixture, AServiceEntryNotWrittenOrNotRemovedIsTheResult) {
    // Each row sets up one way for the service step to fail and names the error that must come
    // back with its message. Here asService chooses between -Service and -RegServer, and the
    // latter can still fail on the removal of an old entry.
    struct Case {
        const char* name;
        bool asService;
        bool installed, managerRefused, failCreate, failDelete;
        uint32_t createError;
        std::string modulePath;
        int32_t expected;
        // The value 2 stands for the text of an entry that could not be deleted; larger values are
        // rows of the string table.
        uint32_t messageRow;  // 0: the install text for a refused manager, 1: for a failed create
    };
    // One slash and kPathSize letters make kPathSize + 1 characters, too many for a buffer of
    // kPathSize. In its row failCreate is false, so the error has to come from the length of the
    // path and not from the service manager.
    const std::string tooLong = "/" + std::string(kPathSize, 'v');
    const Case cases[] = {
        {"manager refused", true, false, true, false, false, 5, "/opt/vespera", 5, 0},
        {"create refused", true, false, false, true, false, 5, "/opt/vespera", 5, 1},
        {"path not startable", true, false, false, true, false, kErrorServicePathRefused,
         "/opt/a\"b/vespera", static_cast<int32_t>(kErrorServicePathRefused),
         kStringPathNotStartable},
        {"path too long", true, false, false, false, false, 5, tooLong,
         static_cast<int32_t>(kErrorFilenameExcedRange), kStringPathTooLong},
        {"old entry stays, -Service", true, true, false, false, true, 5, "/opt/vespera", 5, 2},
        {"old entry stays, -RegServer", false, true, false, false, true, 5, "/opt/vespera", 5, 2},
    };
    for (const Case& c : cases) {
        // A new platform and module for each row, so that a box, an entry or a failure switch from
        // one row cannot affect the next. No journal is needed here, so the plain fake registry
        // serves.
        FakePlatform local;
        ServiceModule m(local.os);
        std::strcpy(m.serviceName, "Vespera");
        local.com.onUpdateRegistry = [&local](bool doRegister) {
            if (doRegister) local.registry.AddKey(kAppIdKey);
        };
        if (c.installed) local.services.installed.insert("Vespera");
        local.services.managerOpens = !c.managerRefused;
        local.services.failCreate = c.failCreate;
        local.services.createError = c.createError;
        local.services.failDelete = c.failDelete;
        local.runtime.modulePath = c.modulePath;
        EXPECT_EQ(m.RegisterModule(true, c.asService), c.expected) << c.name;
        // Must stop the test when it fails, since the first box is read just below. One box
        // exactly also means that the failure is not announced a second time at the end of the
        // registration.
        ASSERT_EQ(local.dialogs.boxes.size(), 1u) << c.name;
        const std::string expectedText = c.messageRow == 0   ? VESPERA_TEXT_MANAGER_NOT_OPENED
                                         : c.messageRow == 1 ? VESPERA_TEXT_SERVICE_NOT_CREATED
                                         : c.messageRow == 2 ? VESPERA_TEXT_SERVICE_NOT_DELETED
                                                             : FakeStrings::Row(c.messageRow);
        EXPECT_EQ(local.dialogs.boxes[0].text, expectedText) << c.name;
        EXPECT_TRUE(local.services.created.empty()) << c.name;
        const auto& calls = local.com.calls;  // the server is registered all the same
        // A failed service entry does not cut the registration short, unlike a missing AppID key,
        // after which this call is not made.
        EXPECT_NE(std::find(calls.begin(), calls.end(), "RegisterServer typelib"), calls.end())
            << c.name;
        EXPECT_EQ(local.com.initialised, 0) << c.name;
        EXPECT_EQ(local.services.OpenHandles(), 0u) << c.name;
    }
}

TEST_F(RegistrationFixture, FailureReturnsReleaseComAndTheKeys) {
    // These are the failures that end a registration early. The rows share the fixture's module
    // and fakes, so the loop resets what it uses before a row and undoes the hook and the denial
    // after it.
    struct Case {
        const char* name;
        int32_t initializeResult;
        bool registrarCreatesKey;
        bool appIdDenied;
        int32_t registrarResult;
        int32_t expected;
        std::string message;  // empty: none
    };
    // A registration that could not write its AppID key says why, with the registrar's error
    // when the registrar failed to make it (5 without the rights), else the key's.
    const std::string denied = FakeStrings::Row(700);
    const std::string failed2 = "登録できませんでした（エラー 2）";
    // The row with 0x80070005 expects 5: that HRESULT wraps a Win32 error, and its low 16 bits are
    // the 5. 0x80004005 wraps none, so the missing key's own error 2 is given instead. In "AppID
    // refused" the registrar succeeds and the key exists, and the 5 comes from opening it for
    // writing.
    const Case cases[] = {
        {"CoInitialize fails", static_cast<int32_t>(0x8007000E), true, false, 0,
         static_cast<int32_t>(0x8007000E), ""},
        {"AppID refused", 0, true, true, 0, 5, denied},
        {"AppID key missing", 0, false, false, 0, 2, failed2},
        {"registrar refused, so no AppID key", 0, false, false, static_cast<int32_t>(0x80070005), 5,
         denied},
        {"registrar failed otherwise, no AppID key", 0, false, false,
         static_cast<int32_t>(0x80004005), 2, failed2},
    };
    for (const Case& c : cases) {
        journal.clear();
        // The key made in an earlier row would otherwise still be there, and the rows about a
        // missing key would find it.
        registry.keys.clear();
        fake.com.initializeResult = c.initializeResult;
        fake.com.updateResult = c.registrarResult;
        fake.dialogs.boxes.clear();
        if (!c.registrarCreatesKey) fake.com.onUpdateRegistry = nullptr;
        if (c.appIdDenied) {
            // The denial is put on the parent, which is opened for writing before the id beneath
            // it, so the descent stops at its first step. The denied name is given in lower case
            // although the key is added in mixed case.
            registry.AddKey("HKCR\\AppID");
            registry.writeDenied.insert("hkcr\\appid");
        }
        EXPECT_EQ(module.RegisterModule(true, true), c.expected) << c.name;
        if (c.message.empty()) {
            // Nothing may follow a failed CoInitialize, not even CoUninitialize, because COM was
            // not initialised and there is nothing to release.
            EXPECT_EQ(journal.back(), "CoInitialize") << c.name;
            EXPECT_TRUE(fake.dialogs.boxes.empty()) << c.name;
        } else {
            ASSERT_EQ(fake.dialogs.boxes.size(), 1u) << c.name;
            EXPECT_EQ(fake.dialogs.boxes[0].text, c.message) << c.name;
            // The box is the last entry, so COM has been released before the message is shown and
            // is not held while the user reads it.
            EXPECT_EQ(journal.back(), "MessageBox " + c.message) << c.name;
        }
        EXPECT_EQ(fake.com.initialised, 0) << c.name;
        EXPECT_EQ(registry.OpenHandles(), 0u) << c.name;
        EXPECT_TRUE(fake.services.created.empty()) << c.name;
        EXPECT_EQ(Between("RegisterServer", "~").size(), 0u) << c.name;
        // Together with the hook below, this gives the next row the fixture's normal state again;
        // the key set, the boxes and the COM results are set at the top of the loop.
        registry.writeDenied.clear();
        fake.com.updateResult = 0;
        fake.com.onUpdateRegistry = [this](bool doRegister) {
            if (doRegister) registry.AddKey(kAppIdKey);
        };
    }
}

// All three steps are made to fail at once. The journal then shows that each was still attempted,
// and the result is that of the first one, the registrar, not the service manager's.
TEST_F(RegistrationFixture, UnregisterRunsEveryStepAndReturnsTheFirstFailure) {
    fake.services.installed.insert("Vespera");
    fake.com.updateResult = static_cast<int32_t>(0x80004005);
    fake.com.unregisterServerResult = static_cast<int32_t>(0x80004005);
    fake.services.failDelete = true;
    EXPECT_EQ(module.UnregisterModule(), static_cast<int32_t>(0x80004005));
    // Guards the indexing below, which counts from both ends of the journal.
    ASSERT_GE(journal.size(), 4u);
    EXPECT_EQ(journal.front(), "CoInitialize");
    EXPECT_EQ(journal[1], "UpdateRegistryFromResource 100 unregister");
    EXPECT_EQ(journal[2], "OpenManager 0xF003F");
    EXPECT_EQ(journal[journal.size() - 3], "UnregisterServer");
    EXPECT_EQ(journal[journal.size() - 2], "CoUninitialize");
    // A failure that is no wrapped Win32 error is shown as a hexadecimal HRESULT; the registration
    // messages above show a plain error such as 2 in decimal.
    EXPECT_EQ(journal.back(), "MessageBox 登録を削除できませんでした（エラー 0x80004005）");
    // Runs from the attempt to stop the service up to the server's unregistration. Its last entry
    // is a box, so the failed removal is announced on the spot, before the next step, and the
    // general message comes at the very end.
    const std::vector<std::string> removal = Between("ControlService", "UnregisterServer");
    ASSERT_FALSE(removal.empty());
    EXPECT_EQ(removal.back(), "MessageBox " + fake.dialogs.boxes.at(0).text);
    EXPECT_EQ(fake.com.initialised, 0);
}

// An unregistration that leaves something behind ends with its failure and says so; entries that
// were never there are no failure.
TEST_F(RegistrationFixture, UnregisterThatLeavesSomethingEndsWithItsFailure) {
    struct Case {
        const char* name;
        int32_t registrarResult, serverResult;
        bool installed, failDelete;
        int32_t expected;
        std::vector<std::string> messages;
    };
    // The rows with two failures fix the order of the messages: first the service entry's, then
    // the registrar's. When the service entry alone stays, its own message is enough and no
    // general one follows. The registrar's 0x80070005 comes back as 5, while 0x8002801C is
    // returned unchanged.
    const Case cases[] = {
        {"nothing there", 0, 0, false, false, 0, {}},
        {"all removed", 0, 0, true, false, 0, {}},
        {"registrar refused",
         static_cast<int32_t>(0x80070005),
         0,
         false,
         false,
         5,
         {FakeStrings::Row(702)}},
        {"registrar refused, entry stays",
         static_cast<int32_t>(0x80070005),
         0,
         true,
         true,
         5,
         {VESPERA_TEXT_SERVICE_NOT_DELETED, FakeStrings::Row(702)}},
        {"service entry stays", 0, 0, true, true, 5, {VESPERA_TEXT_SERVICE_NOT_DELETED}},
        {"type library stays",
         0,
         static_cast<int32_t>(0x8002801C),
         false,
         false,
         static_cast<int32_t>(0x8002801C),
         {"登録を削除できませんでした（エラー 0x8002801C）"}},
    };
    for (const Case& c : cases) {
        FakePlatform local;
        ServiceModule m(local.os);
        std::strcpy(m.serviceName, "Vespera");
        local.com.updateResult = c.registrarResult;
        local.com.unregisterServerResult = c.serverResult;
        if (c.installed) local.services.installed.insert("Vespera");
        local.services.failDelete = c.failDelete;
        local.services.deleteError = 5;
        EXPECT_EQ(m.UnregisterModule(), c.expected) << c.name;
        std::vector<std::string> shown;
        for (const auto& box : local.dialogs.boxes) shown.push_back(box.text);
        // Comparing the whole list checks the number of boxes and their order as well as the
        // texts; an empty list means that nothing may be shown.
        EXPECT_EQ(shown, c.messages) << c.name;
        EXPECT_EQ(local.com.initialised, 0) << c.name;
    }
}

TEST_F(RegistrationFixture, UnregisterWithoutAServiceEntryShowsNoMessage) {
    EXPECT_EQ(module.UnregisterModule(), 0);
    EXPECT_TRUE(fake.dialogs.boxes.empty());
    // With no entry to remove, the step ends before any deletion is tried, which is why there is
    // no failure to report.
    EXPECT_EQ(Between("DeleteService", "~").size(), 0u);
}

TEST_F(RegistrationFixture, UnregisterReturnsTheFailureOfCoInitializeAndDoesNothingElse) {
    fake.com.initializeResult = static_cast<int32_t>(0x80004005);
    EXPECT_EQ(module.UnregisterModule(), static_cast<int32_t>(0x80004005));
    // The single entry shows that neither the registrar nor the service manager was reached, and
    // that CoUninitialize is not called for a failed initialisation.
    EXPECT_EQ(journal, std::vector<std::string>{"CoInitialize"});
}

TEST_F(RegistrationFixture, BothRegistrationsRegisterTheEventSourceAndUnregistrationRemovesIt) {
    for (const bool asService : {false, true}) {
        SCOPED_TRACE(asService ? "-Service" : "-RegServer");
        // Both switches run on the same platform, so the record of the first is cleared; otherwise
        // the comparison would find the name twice on the second pass.
        fake.eventLog.installed.clear();
        fake.eventLog.installResult = 5;  // its failure changes nothing of the result
        EXPECT_EQ(module.RegisterModule(true, asService), 0);
        EXPECT_EQ(fake.eventLog.installed, std::vector<std::string>{"Vespera"});
        EXPECT_TRUE(fake.eventLog.removed.empty());
    }
    EXPECT_EQ(module.UnregisterModule(), 0);
    EXPECT_EQ(fake.eventLog.removed, std::vector<std::string>{"Vespera"});
}

TEST_F(RegistrationFixture, WithoutTheAppIdKeyNoEventSourceIsRegistered) {
    fake.com.onUpdateRegistry = nullptr;  // the registrar made no AppID key
    // The 2 is the error of opening the missing AppID key. The registration ends there, ahead of
    // the event source.
    EXPECT_EQ(module.RegisterModule(true, true), 2);
    EXPECT_TRUE(fake.eventLog.installed.empty());
}

// An entry marked for deletion (the service was running when it was deleted) cannot be replaced
// until it is gone: -Service says so and fails, however the manager shows that entry.
TEST_F(RegistrationFixture, ServiceSwitchFacingAnEntryMarkedForDeletionSaysSoAndFails) {
    // The three flags are the ways such an entry can show itself: the deletion succeeds but the
    // entry remains, the deletion is refused as already marked, or the entry is not reported and
    // only the creation is refused. All of them must end in the same result and message.
    struct Case {
        const char* name;
        bool installed, keepAfterDelete, deleteFailsMarked, createFailsMarked;
    };
    const Case cases[] = {
        {"deleted now, still reported while its service runs", true, true, false, false},
        {"marked by an earlier removal, still reported", true, false, true, false},
        {"marked by an earlier removal, no longer reported", false, false, false, true},
    };
    // 0x430 is 4 * 256 + 48 = 1072, under the 0x8007 prefix for Win32 errors. This case is
    // returned as an HRESULT, whereas other creation failures come back as the bare number, such
    // as 1073.
    const int32_t marked = static_cast<int32_t>(0x80070430);  // HRESULT of error 1072
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform other;
        std::vector<std::string> calls;
        JournalRegistry keys{calls};
        // Repeats the fixture's wiring with the row's own fakes, so that entries and open handles
        // do not carry over; `keys` takes the registry's place and must be the object that the
        // hook fills.
        Platform platform{other.clock,
                          other.runtime,
                          other.profile,
                          other.files,
                          keys,
                          other.services,
                          other.dispatcher,
                          other.eventLog,
                          other.console,
                          other.power,
                          other.processes,
                          other.icmp,
                          other.messages,
                          other.strings,
                          other.text,
                          other.dialogs,
                          other.com,
                          other.loadCounters,
                          1};
        ServiceModule fresh{platform};
        std::strcpy(fresh.serviceName, "Vespera");
        other.com.onUpdateRegistry = [&keys](bool doRegister) {
            if (doRegister) keys.AddKey(kAppIdKey);
        };
        if (c.installed) other.services.installed.insert("Vespera");
        other.services.keepAfterDelete = c.keepAfterDelete;
        other.services.failDelete = c.deleteFailsMarked;
        // Set for each row but in effect only where failDelete is true; the same holds for
        // createError and failCreate.
        other.services.deleteError = kErrorServiceMarkedForDelete;
        other.services.failCreate = c.createFailsMarked;
        other.services.createError = kErrorServiceMarkedForDelete;

        EXPECT_EQ(fresh.RegisterModule(true, true), marked);
        ASSERT_EQ(other.dialogs.boxes.size(), 1u);  // one message, and the plain one
        EXPECT_EQ(other.dialogs.boxes[0].text, FakeStrings::Row(400));
        EXPECT_EQ(other.dialogs.boxes[0].caption, "Vespera");
        EXPECT_TRUE(other.services.created.empty());
        EXPECT_EQ(other.com.initialised, 0);
        EXPECT_EQ(keys.OpenHandles(), 0u);
    }
}

TEST_F(RegistrationFixture, UnregisterOfAnEntryAlreadyMarkedForDeletionShowsNoFailure) {
    fake.services.installed.insert("Vespera");
    fake.services.failDelete = true;
    fake.services.deleteError = kErrorServiceMarkedForDelete;
    // An entry already marked will go without further help, so for a removal this refusal counts
    // as success. The -Service switch treats the same refusal as a failure, because it needs the
    // name free.
    EXPECT_EQ(module.UnregisterModule(), 0);
    EXPECT_TRUE(fake.dialogs.boxes.empty());
}

TEST_F(RegistrationFixture, OtherCreationFailuresKeepTheirMessageAndTheirOwnResult) {
    fake.services.failCreate = true;
    fake.services.createError = 1073;  // ERROR_SERVICE_EXISTS
    // Returned as the plain service manager error, not turned into an HRESULT. The one box must be
    // the ordinary creation message, so it is checked against the text kept for entries marked for
    // deletion.
    EXPECT_EQ(module.RegisterModule(true, true), 1073);
    ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
    EXPECT_NE(fake.dialogs.boxes[0].text, FakeStrings::Row(400));
}
