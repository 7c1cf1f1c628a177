// The one module: its construction, the registration identifiers and the platform callbacks.
#include "service/service_module.h"

#include "scheduler/step_calls.h"
#include "vespera_version.h"

// Holds the registration constants and binds the module to its platform and step calls; the plain
// callbacks reach that object through theModule.
const Guid AppIdGuid = {
    0x34FD6A3F, 0x5954, 0x4317, {0xA8, 0xBE, 0x3D, 0x45, 0x7B, 0x01, 0xD0, 0x11}};
// Spells the same identifier as AppIdGuid; RegisterModule opens the AppID subkey by this text, so
// the two change together.
const char kAppIdText[] = "{34FD6A3F-5954-4317-A8BE-3D457B01D011}";
const Guid LibraryIdGuid = {
    0x41FD5321, 0x16A7, 0x41EE, {0x84, 0x1E, 0x5E, 0x7B, 0x91, 0xF0, 0x51, 0x73}};
const char kLibraryIdText[] = "{41FD5321-16A7-41EE-841E-5E7B91F05173}";
const ObjectMapEntry kObjectMap[] = {ObjectMapEntry{}};  // the end marker: all null
const char kVersionText[] = VESPERA_VERSION_TEXT;

// Null until the process entry sets it, which must come before the platform can call any callback
// below.
ServiceModule* theModule = nullptr;

ServiceModule::ServiceModule(Platform& platform)
    : ServiceModule(platform, ModuleStepCalls::Shared()) {}

// Both are kept as references, so they must outlive the module.
ServiceModule::ServiceModule(Platform& platform, StepCalls& calls) : os(platform), steps(calls) {}

void ServiceMainCallback(uint32_t argc, char** argv) { theModule->ServiceMainEntry(argc, argv); }

void ControlHandlerCallback(uint32_t control) { theModule->ControlHandler(control); }

void DirectRunStopCallback() { theModule->StopDirectRun(); }
