// The settings record, filled once per run from the ini file beside the executable.
#pragma once

#include <cstdint>

constexpr int kHostSlots = 50;
constexpr int kProcSlots = 10;
constexpr int kNameSize = 32;
constexpr int kPathSize = 260;

struct Settings {
    int32_t Logging = 0;
    int32_t ShutdownTrigger = 1;
    int32_t ShutdownKind = 2;
    int32_t ShutdownDay = 0;
    int32_t StartTime = 800;
    int32_t ShutdownTime = 0;
    int32_t ShutdownEndTime = 3;
    int32_t ShudownRange = 3;   // signed in the derivation, compared unsigned by the scheduler
    uint32_t CheckCycle = 5;
    uint32_t WaitTime = 20;
    int32_t SocketTimeout = 1000;
    char HostName[kHostSlots][kNameSize] = {};
    char ProcName[kProcSlots][kNameSize] = {};
    int32_t ProcNameCount = 0;
    char IniPath[kPathSize] = {};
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
extern const char kSettingsSection[];

// The end of the shutdown window: ShutdownTime plus ShudownRange minutes, on a 24-hour clock.
int32_t DeriveShutdownEndTime(int32_t shutdownTime, int32_t shudownRange);
