// The reload: the settings file read again on the loop thread, between two steps, when the
// service manager asks (systemctl reload, SIGHUP). The new settings are logged as at start-up
// and take effect from the next step. The scheduler's state goes on as it was: an extension,
// a notice or a hold under way ends by its own rules under the new settings, never sooner
// because of the reload, and the start-up guard, which waits for a first look after a start,
// is not run again.
#include "service/service_module.h"

void ServiceModule::ReloadSettings() {
    os.dispatcher.ReportReloading(true);
    settings = Settings{};  // a key taken out of the file takes its default again
    ReadSettingsValues();
    OpenLog(settings.Logging);
    VLOG(LOG, " \n");
    VLOG(LOG, " Vespera --- Reload (v%s)\n", kVersionText);
    LogSettingsRead();
    WarnWritableOwnFiles();
    WriteDescription();
    // The sockets' time-out is the new SocketTimeout.
    ClosePingSocket();
    OpenPingSocket();
    os.dispatcher.ReportReloading(false);
}
