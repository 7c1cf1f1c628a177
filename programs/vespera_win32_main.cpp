// The Windows process entry: the real facilities, the one module, and its exit code.
#include "platform/win32/win32_platform.h"
#include "service/service_module.h"

#include "platform/win32/windows_api.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    static Win32Platform platform;
    platform.os.instance = reinterpret_cast<Handle>(instance);
    static ServiceModule module(platform.os);
    theModule = &module;
    return module.ProcessEntry();
}
