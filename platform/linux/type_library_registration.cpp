// What the type library registration writes: enough for a reader of the registry to find the
// library (version 1.0, locale 0) in the executable; the library itself has no types.
#include "platform/linux/type_library_registration.h"

#include <cstdio>

#include "text/path_text.h"

namespace {

// The value lies above INT32_MAX, so the cast turns it into a negative int32_t with the same bits.
constexpr int32_t kTypeRegistryAccess = static_cast<int32_t>(0x8002801C);
constexpr char kHelpString[] = "Vespera 1.0 ﾀｲﾌﾟ ﾗｲﾌﾞﾗﾘ";

std::string LibraryKey(const Guid& libraryId) { return "TypeLib\\" + GuidText(libraryId); }

// Creates or opens the key and sets its unnamed value: the null name selects the default one. The
// size passed counts bytes and includes the terminating NUL, so "0" is written with size 2.
bool WriteDefault(Registry& registry, const std::string& path, const std::string& text) {
    RegKey key;
    if (registry.Create(key, RegRoot::ClassesRoot, path.c_str(), kKeyWrite) != 0) return false;
    return registry.SetString(key, nullptr, text.c_str(), static_cast<uint32_t>(text.size()) + 1) ==
           0;
}

// 0 when deleted or already gone.
uint32_t DeleteIfPresent(Registry& registry, const std::string& parent, const char* name) {
    RegKey key;
    const uint32_t opened = registry.Open(key, RegRoot::ClassesRoot, parent.c_str(), kKeyWrite);
    // With the parent gone the child is gone too, so a repeated or partial unregistration still
    // succeeds; other open errors are passed on.
    if (opened == kErrorFileNotFound) return 0;
    if (opened != 0) return opened;
    const uint32_t deleted = registry.DeleteKey(key, name);
    return deleted == kErrorFileNotFound ? 0 : deleted;
}

}  // namespace

std::string GuidText(const Guid& g) {
    char text[40];
    // 32 hex digits, 4 hyphens and 2 braces make 38 characters, which with the NUL fit in the 40
    // bytes. The first two bytes of data4 form the fourth group, the other six the last.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1,
                  g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4],
                  g.data4[5], g.data4[6], g.data4[7]);
    return text;
}

int32_t RegisterTypeLibrary(Registry& registry, const Guid& libraryId,
                            const std::string& executablePath) {
    const std::string version = LibraryKey(libraryId) + "\\1.0";
    // The first failed write stops the chain, and keys written before it stay. The key "0" gets no
    // write of its own: it comes into being as the parent of win32.
    const bool written = WriteDefault(registry, version, kHelpString) &&
                         WriteDefault(registry, version + "\\FLAGS", "0") &&
                         WriteDefault(registry, version + "\\0\\win32", executablePath) &&
                         WriteDefault(registry, version + "\\HELPDIR", DirectoryOf(executablePath));
    return written ? 0 : kTypeRegistryAccess;
}

int32_t UnregisterTypeLibrary(Registry& registry, const Guid& libraryId) {
    const std::string library = LibraryKey(libraryId);
    const std::string version = library + "\\1.0";
    // Joined with | rather than ||, so a failed deletion doesn't keep the others from being tried.
    // The mixed codes tell only zero from nonzero.
    const uint32_t errors =
        DeleteIfPresent(registry, version + "\\0", "win32") |
        DeleteIfPresent(registry, version, "0") | DeleteIfPresent(registry, version, "FLAGS") |
        DeleteIfPresent(registry, version, "HELPDIR") | DeleteIfPresent(registry, library, "1.0") |
        DeleteIfPresent(registry, "TypeLib", GuidText(libraryId).c_str());
    return errors == 0 ? 0 : kTypeRegistryAccess;
}
