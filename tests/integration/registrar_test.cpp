// The registrar script: the compiled-in script read and applied to the in-memory registry, its
// unregistration honouring NoRemove, scripts it refuses, and the COM facility that drives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/com.h"
#include "platform/linux/registrar.h"
#include "platform/linux/registrar_resource.h"
#include "platform/linux/registrar_script.h"
#include "platform/linux/type_library_registration.h"
#include "service/service_module.h"
#include "tests/fakes/fake_registry.h"

namespace {

// The paths used with the fake registry are whole texts, with the root's short name first and
// backslashes between the keys.
const std::string kAppIdKey = std::string("HKCR\\AppID\\") + kAppIdText;
const std::string kExeKey = "HKCR\\AppID\\Vespera.EXE";

// A refused script is recorded as a failure, with its text, but does not stop the test, so tests
// that index the result assert its size first.
std::vector<RegistrarRoot> Parse(const std::string& script) {
    std::vector<RegistrarRoot> roots;
    EXPECT_TRUE(ParseRegistrarScript(script.data(), script.size(), roots)) << script;
    return roots;
}

}  // namespace

TEST(Registrar, TheCompiledScriptWritesTheAppIdEntries) {
    FakeRegistry registry;
    LinuxCom com(registry);
    ComModule module{};
    EXPECT_EQ(com.UpdateRegistryFromResource(module, 100, true), 0);
    // Strings are stored with their NUL: seven letters and the terminator make 8. A plain literal
    // would end before the NUL and compare unequal.
    EXPECT_EQ(registry.Value(kAppIdKey, ""), std::string("Vespera", 8));
    // The 38 characters of a GUID text in braces, and the NUL.
    EXPECT_EQ(registry.Value(kExeKey, "AppID"), std::string(kAppIdText, 39));
    // COM takes the process's authentication level from here: 4, packet, as a 32-bit number.
    EXPECT_EQ(registry.Value(kAppIdKey, "AuthenticationLevel"), std::string("\x04\0\0\0", 4));
    EXPECT_EQ(registry.OpenHandles(), 0u);
}

TEST(Registrar, UnregistrationKeepsTheNoRemoveKeyAndDropsTheOthersWithTheirValues) {
    FakeRegistry registry;
    LinuxCom com(registry);
    ComModule module{};
    // This neighbour is what would be lost if unregistration deleted AppID as a whole instead of
    // only the script's own keys below it.
    registry.AddKey("HKCR\\AppID\\{00000000-0000-0000-0000-000000000001}");  // another program's
    ASSERT_EQ(com.UpdateRegistryFromResource(module, 100, true), 0);
    // Both values are set directly, after the script has run, so removal has to take the key even
    // when it holds more than registration put there.
    registry.SetValue(kAppIdKey, "LocalService", std::string("Vespera", 8));
    registry.SetValue(kAppIdKey, "ServiceParameters", std::string("-Service", 9));
    EXPECT_EQ(com.UpdateRegistryFromResource(module, 100, false), 0);
    EXPECT_TRUE(registry.HasKey("HKCR\\AppID"));
    EXPECT_TRUE(registry.HasKey("HKCR\\AppID\\{00000000-0000-0000-0000-000000000001}"));
    EXPECT_FALSE(registry.HasKey(kAppIdKey));
    EXPECT_FALSE(registry.HasKey(kExeKey));
    // Unregistering again finds nothing to remove and is no failure.
    EXPECT_EQ(com.UpdateRegistryFromResource(module, 100, false), 0);
    EXPECT_EQ(registry.OpenHandles(), 0u);
}

TEST(Registrar, ARefusedRegistryIsReportedAsAnHresult) {
    FakeRegistry registry;
    LinuxCom com(registry);
    ComModule module{};
    registry.AddKey("HKCR\\AppID");
    // The denied path is given in lower case, although the key is spelled as in kExeKey elsewhere.
    registry.writeDenied.insert("hkcr\\appid\\" + std::string("vespera.exe"));
    // The Win32 code 5, access denied, wrapped as an HRESULT: failure bit, facility 7, code. The
    // cast is needed because the literal does not fit a signed 32-bit number.
    EXPECT_EQ(com.UpdateRegistryFromResource(module, 100, true), static_cast<int32_t>(0x80070005));
    EXPECT_EQ(registry.Value(kAppIdKey, ""), std::string("Vespera", 8));  // the rest still applied
    // 0x716 is 1814, the Win32 code for a resource name not found; the missing script is reported
    // in the same wrapped form.
    EXPECT_EQ(com.UpdateRegistryFromResource(module, 101, true), static_cast<int32_t>(0x80070716));
}

TEST(Registrar, ReadsNamesFlagsAndQuotedTexts) {
    const auto roots = Parse(
        "HKLM {\n ForceRemove 'A b' = s 'it''s' {\n  val X = s ''\n  NoRemove C\n  'val'\n }\n}\n"
        "HKEY_CLASSES_ROOT { D }");
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0].root, RegRoot::LocalMachine);
    ASSERT_EQ(roots[0].keys.size(), 1u);
    const RegistrarKey& a = roots[0].keys[0];
    EXPECT_EQ(a.name, "A b");
    EXPECT_TRUE(a.forceRemove);
    // The text after the key's own equals sign counts as a value too: it comes first, with an
    // empty name, and val X follows.
    ASSERT_EQ(a.values.size(), 2u);
    EXPECT_EQ(a.values[0].name, "");
    // A doubled quote inside a quoted text stands for one quote, whereas '' on its own, as for X
    // below, is an empty text.
    EXPECT_EQ(a.values[0].text, "it's");
    EXPECT_EQ(a.values[1].name, "X");
    EXPECT_EQ(a.values[1].text, "");
    ASSERT_EQ(a.subkeys.size(), 2u);
    EXPECT_TRUE(a.subkeys[0].noRemove);
    EXPECT_EQ(a.subkeys[1].name, "val");  // quoted: a key, not the keyword
    // Roots are known by their short and their long names: HKLM above, HKEY_CLASSES_ROOT here.
    EXPECT_EQ(roots[1].root, RegRoot::ClassesRoot);
    EXPECT_EQ(roots[1].keys.at(0).name, "D");
}

TEST(Registrar, RefusesWhatItCannotRead) {
    // Each script breaks one rule of the grammar. The last one puts a key name between the root
    // and its opening brace.
    const char* const scripts[] = {
        "HKCR { A ",                  // no closing brace
        "HKCR { A = s 'open }",       // unterminated quote
        "HKCR { A = b '01' }",        // neither a string nor a number
        "HKCR { A = d 'x1' }",        // a number with a letter in it
        "HKCR { A = d 4294967296 }",  // beyond 32 bits
        "HKCR { A = d 0x }",          // no hexadecimal digit
        "HKCU { A }",                 // a root it does not know
        "HKCR { val X = s 'x' }",     // a value outside a key
        "HKCR A { }",
    };
    for (const char* script : scripts) {
        std::vector<RegistrarRoot> roots;
        EXPECT_FALSE(ParseRegistrarScript(script, std::string(script).size(), roots)) << script;
    }
}

TEST(Registrar, ReadsNumbersBareOrQuotedDecimalOrHexadecimal) {
    // 4294967295 is the largest number that fits; one more is refused in the test above.
    const auto roots = Parse("HKCR { K { val A = d 4 val B = d '0x1F' val C = d 4294967295 } }");
    ASSERT_EQ(roots.size(), 1u);
    const std::vector<RegistrarValue>& values = roots[0].keys.at(0).values;
    ASSERT_EQ(values.size(), 3u);
    const uint32_t expected[] = {4, 0x1F, 0xFFFFFFFFu};
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].type, kRegDword) << values[i].name;
        EXPECT_EQ(values[i].number, expected[i]) << values[i].name;
    }
    FakeRegistry registry;
    EXPECT_EQ(ApplyRegistrarScript(registry, roots, true), 0u);
    // Numbers are stored as four bytes, lowest first, so 0x1F becomes 1f 00 00 00. The explicit
    // length keeps the zero bytes in the expected string.
    EXPECT_EQ(registry.Value("HKCR\\K", "B"), std::string("\x1f\0\0\0", 4));
    EXPECT_EQ(registry.Value("HKCR\\K", "C"), std::string("\xff\xff\xff\xff", 4));
}

TEST(Registrar, ForceRemoveRecreatesTheKey) {
    FakeRegistry registry;
    registry.SetValue("HKCR\\P\\K", "Old", "x");
    EXPECT_EQ(ApplyRegistrarScript(registry,
                                   Parse("HKCR { NoRemove P { ForceRemove K = s 'new' } }"), true),
              0u);
    // Writing the default value alone would leave Old in place; its absence shows that the key was
    // deleted before being created again.
    EXPECT_FALSE(registry.HasValue("HKCR\\P\\K", "Old"));
    EXPECT_EQ(registry.Value("HKCR\\P\\K", ""), std::string("new", 4));
}

TEST(TypeLibraryRegistration, RegistersAndRemovesTheLibraryKeys) {
    FakeRegistry registry;
    LinuxCom com(registry);
    ComModule module{};
    // Registration takes the library's id from the module, so this has to come before
    // RegisterServer.
    com.ModuleInit(module, kObjectMap, 1, LibraryIdGuid);
    EXPECT_EQ(GuidText(LibraryIdGuid), kLibraryIdText);
    const std::string version = std::string("HKCR\\TypeLib\\") + kLibraryIdText + "\\1.0";
    // With false the server registers without its type library, and the version key must not
    // appear.
    EXPECT_EQ(com.RegisterServer(module, false), 0);
    EXPECT_FALSE(registry.HasKey(version));
    EXPECT_EQ(com.RegisterServer(module, true), 0);
    // The NUL is appended rather than counted in a length, because the half-width katakana take
    // three bytes each in UTF-8.
    EXPECT_EQ(registry.Value(version, ""), std::string("Vespera 1.0 ﾀｲﾌﾟ ﾗｲﾌﾞﾗﾘ") + '\0');
    EXPECT_EQ(registry.Value(version + "\\FLAGS", ""), std::string("0", 2));
    EXPECT_FALSE(registry.Value(version + "\\0\\win32", "").empty());
    EXPECT_EQ(com.UnregisterServer(module), 0);
    // The key of the library's id goes along with its version, while the TypeLib key that all
    // libraries share stays.
    EXPECT_FALSE(registry.HasKey(std::string("HKCR\\TypeLib\\") + kLibraryIdText));
    EXPECT_TRUE(registry.HasKey("HKCR\\TypeLib"));
    EXPECT_EQ(com.UnregisterServer(module), 0);
    EXPECT_EQ(registry.OpenHandles(), 0u);
}
