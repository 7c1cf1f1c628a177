// CheckProcesses: is any program named in the ProcName slots running on this machine?
// A program goes by the base name of its executable, and by the names its user started it with:
// the kernel's command name (which a script run through its #! line takes from the script), the
// base name of argv[0], and the base name of the first argument not beginning with '-' (the
// script that an interpreter runs). Every process of the machine's list is read afresh at every
// scan, whatever its state; only those that run no program (kernel threads, zombies whose
// threads have all ended) are passed over.
//
// A scan that cannot look does not answer "nothing runs": when the process list cannot be read,
// or a running process cannot be read for any of its names, the step counts as use, the first
// such scan of a run says why in a WRN line, and the living status and the check command name
// it (processBlind).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "service/service_module.h"
#include "text/char_scan.h"
#include "text/name_key.h"

namespace {

// The string table's rows that name why a scan could not look.
constexpr uint32_t kBlindNoListRow = 850;
constexpr uint32_t kBlindUnreadableRow = 851;
constexpr int kBlindNoteFormatSize = 160;

// The characters of a command name that the kernel keeps.
constexpr size_t kCommandNameLength = 15;

// ---- The name rules: every name is compared by its name key (text/name_key.h). ----

// The lowest slot equal to `name`, kProcSlots when none is. An empty name matches nothing.
int SlotOf(const Settings& settings, const char* name) {
    if (name[0] == '\0') return kProcSlots;
    int slot = 0;
    while (slot < kProcSlots && std::strcmp(name, settings.ProcName[slot]) != 0) ++slot;
    return slot;
}

// The lowest slot that the command name stands for: a slot equal to it ignoring case, or, for a
// name the kernel cut to its first 15 bytes, one that begins with it.
int SlotOfCommandName(Text& text, const Settings& settings, const char* command) {
    CutNameKey commandKey;
    MakeCutNameKey(text, command, kCommandNameLength, commandKey);
    for (int slot = 0; slot < kProcSlots; ++slot) {
        const char* listed = settings.ProcName[slot];
        if (listed[0] != '\0' && StandsFor(commandKey, listed)) return slot;
    }
    return kProcSlots;
}

// The base name of `path` (what follows its last '/' or '\\'), as a name key of its first 31
// characters, the key the settings reader makes of a slot.
void BaseName(Text& text, const char* path, char (&name)[kNameSize]) {
    const char* base = AfterLastOf(text.Charset(), path, "/\\");
    NameKey(text, base, kNameChars, name, sizeof name);
}

// The lowest slot named by the base name of argv[0] or of the first later argument that does
// not begin with '-'. `arguments` holds `length` bytes, each argument ended by a NUL; a last
// argument without its NUL was cut and is passed over.
int SlotOfArguments(Text& text, const Settings& settings, const char* arguments, uint32_t length) {
    const char* end = arguments + length;
    const char* argument = arguments;
    int best = kProcSlots;
    for (bool first = true; argument < end; first = false) {
        const char* nul = static_cast<const char*>(std::memchr(argument, '\0', end - argument));
        if (nul == nullptr) break;
        if (first || argument[0] != '-') {
            char name[kNameSize];
            BaseName(text, argument, name);
            best = std::min(best, SlotOf(settings, name));
            if (!first) break;
        }
        argument = nul + 1;
    }
    return best;
}

// The lowest slot that any name of the process stands for, kProcSlots for none. Every name is
// compared by its name key, the key the settings reader makes of a slot.
int SlotOfNames(Text& text, const Settings& settings, const ProcessNames& names) {
    char image[kNameSize];
    BaseName(text, names.image, image);
    int best = SlotOf(settings, image);
    if (best == 0) return best;
    best = std::min(best, SlotOfCommandName(text, settings, names.command));
    const uint32_t given = std::min(names.argumentsLength, ProcessNames::kArgumentsSize);
    if (given != 0) best = std::min(best, SlotOfArguments(text, settings, names.arguments, given));
    return best;
}

// What SlotOfProcess answers for a running process that cannot be read for any name.
constexpr int kSlotUnreadable = -1;

// Whether the system gave no name at all for the process.
bool Nameless(const ProcessNames& names) {
    return names.image[0] == '\0' && names.command[0] == '\0' && names.argumentsLength == 0;
}

// The scan of one enumeration: every process read, until the first that a slot names.
class Scan final : public ProcessVisitor {
public:
    explicit Scan(ServiceModule& module) : module_(module) {}
    bool Visit(uint32_t id) override {
        slot = module_.SlotOfProcess(id, names_);
        if (slot == kSlotUnreadable) {
            if (unreadableId == 0) {
                unreadableId = id;
                unreadableError = module_.processReadError;
            }
            return true;
        }
        return slot >= kProcSlots;
    }

    int slot = kProcSlots;
    uint32_t unreadableId = 0;  // the first process that could not be read, 0 for none
    uint32_t unreadableError = 0;

private:
    ServiceModule& module_;
    ProcessNames names_;
};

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

bool ServiceModule::NoteUse(UseCause cause) {
    lastUseCause = cause;
    if (cause != UseCause::Traffic && cause != UseCause::Cpu) loadSeen = LoadSeen::None;
    return true;
}

// A shutdown lock that a program holds counts as a listed program that runs.
bool ServiceModule::CheckProcesses() {
    if (CheckListedProcesses()) return NoteUse(UseCause::Program);
    if (CheckShutdownLocks()) return NoteUse(UseCause::Lock);
    // This machine's own use beyond its programs; each probe is off unless its setting is given.
    if (CheckListenPorts()) return NoteUse(UseCause::Port);
    if (CheckUserSessions()) return NoteUse(UseCause::Session);
    if (const UseCause load = CheckLoad(); load != UseCause::None) return NoteUse(load);
    return false;
}

bool ServiceModule::CheckListedProcesses() {
    processBlind = ProcessBlind::None;
    if (settings.ProcNameCount == 0) return false;

    Scan scan(*this);
    if (!os.processes.VisitProcesses(scan)) {
        const uint32_t error = os.processes.LastError();
        VLOG(ERR, "     Error --- EnumProcesses(); function error! [%d]\n", error);
        return CannotLook(ProcessBlind::NoList, 0, error);
    }
    if (scan.slot >= 0 && scan.slot < kProcSlots) {
        VLOG_STEP(LOG, "[%s] Under execute!\n", settings.ProcName[scan.slot]);
        return true;
    }
    if (scan.unreadableId != 0)
        return CannotLook(ProcessBlind::Unreadable, scan.unreadableId, scan.unreadableError);
    VLOG_STEP(LOG, "All process stopped!\n");
    return false;
}

bool ServiceModule::CannotLook(ProcessBlind why, uint32_t id, uint32_t error) {
    processBlind = why;
    processBlindId = id;
    processBlindError = error;
    if (why == ProcessBlind::Unreadable)
        VLOG_STEP(LOG, "[pid %u] Not readable, counted as running!\n", id);
    if (processBlindWarned) return true;
    processBlindWarned = true;
    if (why == ProcessBlind::NoList)
        VLOG_ALWAYS(WRN,
                    "     Warning --- the process list cannot be read [%u]; every such step "
                    "counts as use\n",
                    error);
    else
        VLOG_ALWAYS(WRN,
                    "     Warning --- process %u cannot be read for its names [%u]; every "
                    "such step counts as use\n",
                    id, error);
    return true;
}

bool ServiceModule::ComposeProcessBlindNote(char* text, size_t size) {
    if (size != 0) text[0] = '\0';
    if (processBlind == ProcessBlind::None || size == 0) return false;
    char format[kBlindNoteFormatSize];
    if (processBlind == ProcessBlind::NoList) {
        os.strings.LoadString(os.instance, kBlindNoListRow, format, sizeof format);
        std::snprintf(text, size, format, processBlindError);
    } else {
        os.strings.LoadString(os.instance, kBlindUnreadableRow, format, sizeof format);
        std::snprintf(text, size, format, processBlindId, processBlindError);
    }
    return true;
}

void ServiceModule::AppendProcessBlindNote(char* text, size_t size) {
    char note[kLivingStatusSize];
    if (!ComposeProcessBlindNote(note, sizeof note)) return;
    const size_t used = std::strlen(text);
    if (used + 1 < size) std::snprintf(text + used, size - used, "%s%s", used ? "／" : "", note);
}

int ServiceModule::SlotOfProcess(uint32_t id, ProcessNames& names) {
    switch (os.processes.ReadNames(id, names)) {
    case ProcessRead::Ended:
    case ProcessRead::NoProgram: return kProcSlots;
    case ProcessRead::Unreadable:
        processReadError = os.processes.LastError();
        return kSlotUnreadable;
    case ProcessRead::Read: break;
    }
    if (names.imageError != 0)
        VLOG(ERR, "     Error --- GetModuleBaseName(); function error! [%d]\n", names.imageError);
    if (Nameless(names)) {
        processReadError = names.imageError != 0 ? names.imageError : os.processes.LastError();
        return kSlotUnreadable;
    }
    return SlotOfNames(os.text, settings, names);
}
