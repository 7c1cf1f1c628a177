// The settings record, filled once per run from the ini file beside the executable.
#pragma once

#include <cstdint>

#include "platform/runtime.h"
#include "settings/day_list.h"

constexpr int kHostSlots = 50;
constexpr int kProcSlots = 10;
// A listed name is read to its first kNameChars characters (not bytes); kNameSize holds them in
// the widest narrow charset, four bytes a character, and their case folding.
constexpr int kNameChars = 31;
constexpr int kNameSize = kNameChars * 4 + 1;
constexpr int kPathSize = static_cast<int>(kMaxPathSize);  // the system's own limit
constexpr int kDayListSize = 96;
constexpr int32_t kMaxNoticeMinutes = 60;
constexpr int32_t kNoWakeTime = -1;
constexpr int32_t kLoadKeyOff = -1;
constexpr int32_t kMaxTrafficKBps = 10000000;  // 10 GB a second
constexpr int32_t kMaxCpuPercent = 99;         // busy more than 100 percent never comes
constexpr int kPortSlots = 10;
constexpr int kPortTextSize = 16;
constexpr int32_t kMaxUserIdleMinutes = 1440;

struct Settings {
    int32_t Logging = 0;
    int32_t ShutdownTrigger = 1;
    int32_t ShutdownKind = 2;
    int32_t ShutdownDay = 0;
    // ShutdownDays as written, and the weekdays it names; an empty set leaves ShutdownDay to rule.
    // A list that cannot be read names no day and is marked unreadable.
    char ShutdownDaysText[kDayListSize] = {};
    WeekdaySet ShutdownDays = 0;
    bool ShutdownDaysUnreadable = false;
    int32_t StartTime = 800;
    int32_t ShutdownTime = 0;
    int32_t ShutdownEndTime = 3;
    int32_t ShudownRange = 3;  // signed in the derivation, compared unsigned by the scheduler
    uint32_t CheckCycle = 5;
    uint32_t WaitTime = 20;
    int32_t SocketTimeout = 1000;
    char HostName[kHostSlots][kNameSize] = {};
    char ProcName[kProcSlots][kNameSize] = {};
    int32_t ProcNameCount = 0;
    char IniPath[kPathSize] = {};
    // Minutes of notice before a shutdown, 0 to kMaxNoticeMinutes; 0 shuts down at its step.
    int32_t NoticeMinutes = 0;
    // The time of day (HHMM) at which the machine is woken after a power off, as written;
    // kNoWakeTime: none. A value that is no time of day sets no alarm.
    int32_t WakeTime = -1;

    // This machine's load as use (probes/load_probe.cpp): more than TrafficKBps kilobytes a
    // second over every interface but loopback, or processors busier than CpuPercent percent.
    // kLoadKeyOff when the file does not give the key, or gives a value that is not read (the
    // check then holds the service).
    int32_t TrafficKBps = -1;
    int32_t CpuPercent = -1;
    // The metrics file (MetricsFile): where the service writes its figures for an exporter's
    // textfile collector after every step that changed them; empty: none is written. A path
    // that does not fit, or is not a full path, is not taken.
    char MetricsFile[kPathSize] = {};
    bool MetricsFileRefused = false;  // given, but not taken
    // LinkProbe: a client on one of this machine's links that does not answer the echo is asked
    // at the link layer in the same pass; 0 off, any other value on. Shown only when given.
    int32_t LinkProbe = 0;
    bool LinkProbeGiven = false;
    // The port probe (settings/read_port_keys.cpp): ListenPort00 to ListenPort09, TCP ports of
    // this machine whose established connections from other hosts count as use. Each slot as
    // written (cut to kPortTextSize - 1 bytes), and its port, 0 where the slot is empty or is no
    // port (1 to 65535); then the distinct ports of the slots, in slot order, for the probe.
    char ListenPortText[kPortSlots][kPortTextSize] = {};
    uint16_t ListenPort[kPortSlots] = {};
    uint16_t ListenPorts[kPortSlots] = {};
    int32_t ListenPortCount = 0;
    // User sessions: minutes within which a session's input counts as use, 1 to
    // kMaxUserIdleMinutes; 0: the sessions are not asked.
    int32_t UserIdleMinutes = 0;
};

// Where a routine hands its lines of text, one at a time, without the line end.
class TextSink {
public:
    virtual void Put(const char* text) = 0;

protected:
    ~TextSink() = default;
};

// A TextSink that calls `put(text)`.
template <typename Function>
class TextSinkOf final : public TextSink {
public:
    explicit TextSinkOf(Function put) : put_(put) {}
    void Put(const char* text) override { put_(text); }

private:
    Function put_;
};

// The section that holds the settings.
inline constexpr char kSettingsSection[] = "Settings";

// True for a time of day written HHMM: hours 0 to 23, minutes 0 to 59.
bool IsClockTime(int32_t hhmm);

// True for a path that names its place whatever the current directory ("/...", "C:\...",
// "\\server\..."): the only kind MetricsFile takes.
bool MetricsFileIsFullPath(const char* path);

// The end of the shutdown window: ShutdownTime plus ShudownRange minutes, on a 24-hour clock.
int32_t DeriveShutdownEndTime(int32_t shutdownTime, int32_t shudownRange);
