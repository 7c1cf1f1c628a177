// CheckProcesses: is any program named in the ProcName slots running on this machine?
// A program goes by the base name of its executable, and, for the processes whose executable
// matches no slot, by the names its user started it with: the kernel's command name (which a
// script run through its #! line takes from the script), the base name of argv[0], and the base
// name of the first argument not beginning with '-' (the script that an interpreter runs).
// Every process of the machine's list is examined; the id list grows to the machine's size and
// is kept, so a scan allocates only when the machine has more processes than ever before. A
// repeated scan passes over the start names of the processes that recent scans found naming
// nothing (KeptStartNames); a scan afresh reads them all.
#include <algorithm>
#include <cstring>

#include "service/service_module.h"

namespace {

constexpr size_t kFirstIdCapacity = 256;
// Far above any machine's process count (the largest Linux pid limit); the list stops growing
// here and the scan goes on with the ids it has.
constexpr size_t kMaxIdCapacity = size_t{1} << 22;

// The characters of a command name that the kernel keeps.
constexpr size_t kCommandNameLength = 15;
// Room for the start of a process's arguments: the program and the script an interpreter runs
// come first; an argument that does not fit whole is not looked at.
constexpr uint32_t kArgumentsSize = 4096;

// Lower-cases A to Z in place, as the settings reader lower-cases the ProcName slots.
void LowerAscii(char* text) {
    for (; *text != '\0'; ++text) {
        if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
    }
}

// The lowest slot equal to `name`, kProcSlots when none is. An empty name matches nothing.
int SlotOf(const Settings& settings, const char* name) {
    if (name[0] == '\0') return kProcSlots;
    int slot = 0;
    while (slot < kProcSlots && std::strcmp(name, settings.ProcName[slot]) != 0) ++slot;
    return slot;
}

// The lowest slot that the lower-cased command name stands for: a slot equal to it, or, for a
// slot longer than the kernel keeps, one whose first 15 characters are the command name.
int SlotOfCommandName(const Settings& settings, const char* command) {
    const size_t length = std::strlen(command);
    if (length == 0) return kProcSlots;
    for (int slot = 0; slot < kProcSlots; ++slot) {
        const char* listed = settings.ProcName[slot];
        if (std::strlen(listed) > kCommandNameLength) {
            if (length == kCommandNameLength && std::memcmp(listed, command, length) == 0)
                return slot;
        } else if (std::strcmp(listed, command) == 0) {
            return slot;
        }
    }
    return kProcSlots;
}

// The base name of `path` (what follows its last '/' or '\\'), cut to 31 characters as the
// settings reader cuts a slot, and lower-cased.
void BaseName(const char* path, char (&name)[kNameSize]) {
    const char* base = path;
    for (const char* at = path; *at != '\0'; ++at)
        if (*at == '/' || *at == '\\') base = at + 1;
    const size_t length = std::min(std::strlen(base), sizeof name - 1);
    std::memcpy(name, base, length);
    name[length] = '\0';
    LowerAscii(name);
}

// The lowest slot named by the base name of argv[0] or of the first later argument that does
// not begin with '-'. `arguments` holds `length` bytes, each argument ended by a NUL; a last
// argument without its NUL was cut and is passed over.
int SlotOfArguments(const Settings& settings, const char* arguments, uint32_t length) {
    const char* end = arguments + length;
    const char* argument = arguments;
    int best = kProcSlots;
    for (bool first = true; argument < end; first = false) {
        const char* nul = static_cast<const char*>(std::memchr(argument, '\0', end - argument));
        if (nul == nullptr) break;
        if (first || argument[0] != '-') {
            char name[kNameSize];
            BaseName(argument, name);
            best = std::min(best, SlotOf(settings, name));
            if (!first) break;
        }
        argument = nul + 1;
    }
    return best;
}

// The lowest slot named by the process's command name or its arguments, kProcSlots for none.
int SlotOfStartNames(Processes& processes, Handle process, const Settings& settings) {
    int best = kProcSlots;
    char command[kNameSize];
    if (processes.GetCommandName(process, command, sizeof command) != 0) {
        LowerAscii(command);
        best = SlotOfCommandName(settings, command);
    }
    char arguments[kArgumentsSize];
    const uint32_t length =
        std::min(processes.GetArguments(process, arguments, sizeof arguments), kArgumentsSize);
    if (length != 0) best = std::min(best, SlotOfArguments(settings, arguments, length));
    return best;
}

// Fills `ids` and `identities` with the machine's processes, doubling the lists while the
// enumeration fills them to the last entry (more processes may exist then). False when the
// enumeration fails.
bool EnumerateAll(Processes& processes, std::vector<uint32_t>& ids,
                  std::vector<uint64_t>& identities, uint32_t& count) {
    if (ids.size() < kFirstIdCapacity) ids.resize(kFirstIdCapacity);
    for (;;) {
        identities.resize(ids.size());
        const uint32_t capacity = static_cast<uint32_t>(ids.size());
        count = 0;
        if (!processes.EnumProcessIdentities(ids.data(), identities.data(), capacity, count))
            return false;
        if (count > capacity) count = capacity;
        if (count < capacity || ids.size() >= kMaxIdCapacity) return true;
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
        // The system keeps locks but did not say which: one may be held, so the machine stays
        // on for this step.
        if (!lockQueryWarned) {
            VLOG(WRN, "     Warning --- shutdown locks cannot be read; counted as held\n");
            lockQueryWarned = true;
        }
        return true;
    case LockQuery::None: break;
    }
    return false;
}

// A shutdown lock that a program holds counts as a listed program that runs.
bool ServiceModule::CheckProcesses(ProcessScan scan) {
    if (CheckListedProcesses(scan)) return true;
    return CheckShutdownLocks();
}

bool ServiceModule::CheckListedProcesses(ProcessScan scan) {
    if (settings.ProcNameCount == 0) return false;

    uint32_t count = 0;
    if (!EnumerateAll(os.processes, processIds, processIdentities, count)) {
        VLOG(ERR, "     Error --- EnumProcesses(); function error! [%d]\n",
             os.processes.LastError());
        return false;
    }

    keptStartNames.BeginScan(settings.ProcName, scan == ProcessScan::Afresh);
    for (uint32_t i = 0; i < count; ++i) {
        const int slot = SlotOfProcess(processIds[i], processIdentities[i]);
        if (slot < kProcSlots) {
            keptStartNames.EndScan();
            VLOG_STEP(LOG, "[%s] Under execute!\n", settings.ProcName[slot]);
            return true;
        }
    }
    keptStartNames.EndScan();
    VLOG_STEP(LOG, "All process stopped!\n");
    return false;
}

int ServiceModule::SlotOfProcess(uint32_t id, uint64_t identity) {
    Handle process = os.processes.OpenProcess(kProcessQueryInformation | kProcessVmRead, id);
    if (process == 0) return kProcSlots;
    Handle module = 0;
    if (!os.processes.FirstModule(process, module)) {
        os.processes.CloseHandle(process);
        return kProcSlots;
    }
    char name[kNameSize];
    const uint32_t length = os.processes.GetModuleBaseName(process, module, name, sizeof name);
    if (length == 0) {
        VLOG(ERR, "     Error --- GetModuleBaseName(); function error! [%d]\n",
             os.processes.LastError());
        os.processes.CloseHandle(process);
        return kProcSlots;
    }
    // A name of 32 characters or more keeps its first 31, the cut the settings reader
    // makes, so a long configured name still matches its program.
    name[length < sizeof name ? length : sizeof name - 1] = '\0';
    LowerAscii(name);

    int slot = SlotOf(settings, name);
    if (slot == kProcSlots) {
        // The start names cost two reads: a process that a recent scan found naming nothing,
        // and that still has its identity and executable, is not read again.
        const uint64_t executable = KeptStartNames::ExecutableKey(name);
        if (!keptStartNames.NamesNothing(id, identity, executable)) {
            slot = SlotOfStartNames(os.processes, process, settings);
            if (slot == kProcSlots) keptStartNames.Keep(id, identity, executable);
        }
    }
    os.processes.CloseHandle(process);
    return slot;
}
