// The Linux process entry: the real facilities, the one module, and its exit code.
#include "platform/linux/linux_platform.h"
#include "service/service_module.h"

int main(int argc, char** argv) {
    static LinuxPlatform platform;
    platform.runtime.SetArguments(argc, argv);
    static ServiceModule module(platform.os);
    theModule = &module;
    return module.ProcessEntry();
}
