// The module library's registration calls, over the registry facility.
#include "platform/linux/com.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/linux/registrar.h"
#include "platform/linux/registrar_resource.h"
#include "platform/linux/registrar_script.h"
#include "platform/linux/type_library_registration.h"

namespace {

constexpr uint32_t kRegistrarScriptId = 100;
constexpr int32_t kResourceNotFound = static_cast<int32_t>(0x80070716);
constexpr int32_t kFail = static_cast<int32_t>(0x80004005);

// Zero stays 0, so success never turns into a failure code; any other error keeps its low 16 bits
// under 0x8007, so 5 becomes 0x80070005.
int32_t HresultFromWin32(uint32_t error) {
    return error == 0 ? 0 : static_cast<int32_t>(0x80070000u | (error & 0xFFFFu));
}

std::string ExecutablePath() {
    char path[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return std::string();
    return std::string(path, static_cast<size_t>(length));
}

}  // namespace

int32_t LinuxCom::ModuleInit(ComModule&, const ObjectMapEntry*, Handle, const Guid& libraryId) {
    // RegisterServer and UnregisterServer both work on this id, so ModuleInit has to run before
    // them; until then it is all zeros.
    libraryId_ = libraryId;
    return 0;
}

int32_t LinuxCom::UpdateRegistryFromResource(ComModule&, uint32_t resourceId, bool doRegister) {
    if (resourceId != kRegistrarScriptId) return kResourceNotFound;
    std::vector<RegistrarRoot> roots;
    // The whole script is parsed before the registry is touched, so an unreadable one changes
    // nothing there.
    if (!ParseRegistrarScript(reinterpret_cast<const char*>(kRegistrarScriptResource),
                              kRegistrarScriptResourceSize, roots))
        return kFail;
    return HresultFromWin32(ApplyRegistrarScript(registry_, roots, doRegister));
}

int32_t LinuxCom::RegisterServer(ComModule&, bool registerTypeLibrary) {
    if (!registerTypeLibrary) return 0;  // the object map lists no classes
    // The result goes back as it is, without HresultFromWin32.
    return RegisterTypeLibrary(registry_, libraryId_, ExecutablePath());
}

int32_t LinuxCom::UnregisterServer(ComModule&) {
    return UnregisterTypeLibrary(registry_, libraryId_);
}
