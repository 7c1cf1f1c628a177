// The service entry in the service manager: whether it exists, creating it, deleting it. The
// service manager's failures are shown in message boxes with the service name as caption.
#include <cstdio>

#include "service/install_messages.h"
#include "service/service_module.h"

namespace {

constexpr int kModulePathSize = static_cast<int>(kMaxPathSize);
constexpr unsigned kMessageBoxOk = 0;
constexpr char kDependencies[] = "RPCSS\0";  // a list of one name, ended by a second NUL
constexpr uint32_t kStringMarkedForDelete = 400;
constexpr int kMessageSize = 512;

}  // namespace

bool ServiceModule::IsServiceInstalled() {
    Handle manager = os.services.OpenManager(kScManagerAllAccess);
    if (manager == 0) return false;
    bool installed = false;
    Handle service = os.services.OpenService(manager, serviceName, kServiceQueryConfig);
    if (service != 0) {
        installed = true;
        os.services.CloseServiceHandle(service);
    }
    os.services.CloseServiceHandle(manager);
    return installed;
}

void ServiceModule::ShowMessage(uint32_t id) {
    char text[kMessageSize];
    os.strings.LoadString(os.instance, id, text, sizeof text);
    os.dialogs.MessageBox(text, serviceName, kMessageBoxOk);
}

// An entry marked for deletion stays until its service has stopped and every handle to it is
// closed; until then no entry of that name can be created. Said plainly, with a failure result.
bool ServiceModule::ReportMarkedForDelete() {
    serviceMarkedForDelete = true;
    ShowMessage(kStringMarkedForDelete);
    return false;
}

bool ServiceModule::InstallService() {
    if (IsServiceInstalled()) {
        // The entry that the manager still reports after this process deleted it is the old one,
        // marked for deletion while its service was running.
        if (serviceDeleteRequested) return ReportMarkedForDelete();
        return true;  // an existing entry stays as it is
    }
    Handle manager = os.services.OpenManager(kScManagerAllAccess);
    if (manager == 0) {
        serviceManagerError = os.services.LastError();
        os.dialogs.MessageBox(VESPERA_TEXT_MANAGER_NOT_OPENED, serviceName, kMessageBoxOk);
        return false;
    }
    // An entry for a cut path would start another program, or none.
    char modulePath[kModulePathSize] = {};
    if (os.runtime.GetModuleFileName(modulePath, sizeof modulePath) == 0) {
        os.services.CloseServiceHandle(manager);
        serviceManagerError = kErrorFilenameExcedRange;
        ShowMessage(kStringPathTooLong);
        return false;
    }
    // The path in double quotes, so that a path with blanks names exactly this executable.
    char quotedPath[kModulePathSize + 3];
    std::snprintf(quotedPath, sizeof quotedPath, "\"%s\"", modulePath);

    ServiceEntry entry;
    entry.name = serviceName;
    entry.displayName = serviceName;
    entry.binaryPath = quotedPath;
    entry.dependencies = kDependencies;
    Handle service = os.services.CreateService(manager, entry);
    if (service == 0) {
        serviceManagerError = os.services.LastError();
        os.services.CloseServiceHandle(manager);
        if (serviceManagerError == kErrorServiceMarkedForDelete) return ReportMarkedForDelete();
        if (serviceManagerError == kErrorServicePathRefused)
            ShowMessage(kStringPathNotStartable);
        else
            os.dialogs.MessageBox(VESPERA_TEXT_SERVICE_NOT_CREATED, serviceName, kMessageBoxOk);
        return false;
    }
    os.services.CloseServiceHandle(service);
    os.services.CloseServiceHandle(manager);
    return true;  // created, not started
}

bool ServiceModule::RemoveService() {
    if (!IsServiceInstalled()) return true;
    Handle manager = os.services.OpenManager(kScManagerAllAccess);
    if (manager == 0) {
        serviceManagerError = os.services.LastError();
        os.dialogs.MessageBox(VESPERA_TEXT_MANAGER_NOT_OPENED, serviceName, kMessageBoxOk);
        return false;
    }
    Handle service = os.services.OpenService(manager, serviceName, kDelete | kServiceStop);
    if (service == 0) {
        serviceManagerError = os.services.LastError();
        os.services.CloseServiceHandle(manager);
        os.dialogs.MessageBox(VESPERA_TEXT_SERVICE_NOT_OPENED, serviceName, kMessageBoxOk);
        return false;
    }
    // Ask a running service to stop; the entry is deleted without waiting for it.
    ServiceStatus stopStatus;
    os.services.ControlService(service, kServiceControlStop, stopStatus);
    const bool deleted = os.services.DeleteService(service);
    if (!deleted) serviceManagerError = os.services.LastError();
    // Already marked for deletion (an earlier removal while the service ran): it is on its way out.
    const bool alreadyMarked = !deleted && serviceManagerError == kErrorServiceMarkedForDelete;
    os.services.CloseServiceHandle(service);
    os.services.CloseServiceHandle(manager);
    if (deleted || alreadyMarked) {
        serviceDeleteRequested = true;
        return true;
    }
    os.dialogs.MessageBox(VESPERA_TEXT_SERVICE_NOT_DELETED, serviceName, kMessageBoxOk);
    return false;
}
