// CheckProcesses: is any program named in the ProcName slots running on this machine?
// Every process of the machine's list is examined; the id list grows to the machine's size and
// is kept, so a scan allocates only when the machine has more processes than ever before.
#include <cstring>

#include "service/service_module.h"

namespace {

constexpr size_t kFirstIdCapacity = 256;
// Far above any machine's process count (the largest Linux pid limit); the list stops growing
// here and the scan goes on with the ids it has.
constexpr size_t kMaxIdCapacity = size_t{1} << 22;

// Lower-cases A to Z in place, as the settings reader lower-cases the ProcName slots.
void LowerAscii(char* text) {
    for (; *text != '\0'; ++text) {
        if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
    }
}

// Fills `ids` with the machine's process ids, doubling the list while the enumeration fills it
// to the last entry (more processes may exist then). False when the enumeration fails.
bool EnumerateAll(Processes& processes, std::vector<uint32_t>& ids, uint32_t& count) {
    if (ids.size() < kFirstIdCapacity) ids.resize(kFirstIdCapacity);
    for (;;) {
        const uint32_t capacityBytes = static_cast<uint32_t>(ids.size() * sizeof(uint32_t));
        uint32_t bytesReturned = 0;
        if (!processes.EnumProcesses(ids.data(), capacityBytes, bytesReturned)) return false;
        if (bytesReturned > capacityBytes) bytesReturned = capacityBytes;
        count = bytesReturned / sizeof(uint32_t);
        if (bytesReturned < capacityBytes || ids.size() >= kMaxIdCapacity) return true;
        ids.resize(ids.size() * 2);
    }
}

}  // namespace

bool ServiceModule::CheckShutdownLocks() {
    ShutdownLock lock;
    switch (os.power.QueryShutdownLock(lock)) {
    case LockQuery::Held:
        VLOG_STEP(LOG, "[%s] Shutdown locked! pid=%u why=[%s]\n", lock.who, lock.pid, lock.why);
        return true;
    case LockQuery::Unknown:
        if (!lockQueryWarned) {
            VLOG(WRN, "     Warning --- shutdown locks cannot be read; none assumed\n");
            lockQueryWarned = true;
        }
        return false;
    case LockQuery::None: break;
    }
    return false;
}

// A shutdown lock that a program holds counts as a listed program that runs.
bool ServiceModule::CheckProcesses() {
    if (CheckListedProcesses()) return true;
    return CheckShutdownLocks();
}

bool ServiceModule::CheckListedProcesses() {
    if (settings.ProcNameCount == 0) return false;

    uint32_t count = 0;
    if (!EnumerateAll(os.processes, processIds, count)) {
        VLOG(ERR, "     Error --- EnumProcesses(); function error! [%d]\n",
             os.processes.LastError());
        return false;
    }

    for (uint32_t i = 0; i < count; ++i) {
        Handle process = os.processes.OpenProcess(kProcessQueryInformation | kProcessVmRead,
                                                  processIds[i]);
        if (process == 0) continue;
        Handle module = 0;
        if (!os.processes.FirstModule(process, module)) {
            os.processes.CloseHandle(process);
            continue;
        }
        char name[kNameSize];
        const uint32_t length = os.processes.GetModuleBaseName(process, module, name, sizeof name);
        if (length == 0) {
            VLOG(ERR, "     Error --- GetModuleBaseName(); function error! [%d]\n",
                 os.processes.LastError());
            os.processes.CloseHandle(process);
            continue;
        }
        // A name of 32 characters or more keeps its first 31, the cut the settings reader
        // makes, so a long configured name still matches its program.
        name[length < sizeof name ? length : sizeof name - 1] = '\0';
        LowerAscii(name);

        int slot = 0;
        while (slot < kProcSlots && std::strcmp(name, settings.ProcName[slot]) != 0) ++slot;
        os.processes.CloseHandle(process);
        if (slot < kProcSlots) {
            VLOG_STEP(LOG, "[%s] Under execute!\n", settings.ProcName[slot]);
            return true;
        }
    }
    VLOG_STEP(LOG, "All process stopped!\n");
    return false;
}
