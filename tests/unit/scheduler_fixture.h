// A module on fakes for the scheduler's tests: the probes' outcomes and the shutdown action are
// scripted through the step calls the module is built with, the log is the real one over
// in-memory files, and the clock is the settable fake.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "platform/narrow_text.h"
#include "scheduler/step_calls.h"
#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

// What the step asked of the probes and the shutdown action, and what they answer. With
// `realShutdown` the module's own shutdown step runs in place of the record (the power fake
// records what it asks).
struct ScriptedCalls final : StepCalls {
    std::deque<bool> processAnswers;  // next answers of CheckProcesses; false once used up
    std::deque<bool> hostAnswers;     // next answers of CheckHosts; false once used up
    std::string probes;               // "P" and "H" in the order called
    std::vector<int32_t> shutdownKinds;
    void (*duringHosts)(ServiceModule&) = nullptr;  // runs inside each CheckHosts call
    bool realShutdown = false;
    bool realProcesses = false;  // the module's own CheckProcesses answers, on the fakes
    bool (*onProcesses)(ServiceModule&) = nullptr;  // when set, answers each CheckProcesses

    static bool Next(std::deque<bool>& answers) {
        if (answers.empty()) return false;
        bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool CheckProcesses(ServiceModule& module) override {
        probes += "P";
        if (onProcesses != nullptr) return onProcesses(module);
        return realProcesses ? module.CheckProcesses() : Next(processAnswers);
    }
    bool CheckHosts(ServiceModule& module) override {
        probes += "H";
        if (duringHosts != nullptr) duringHosts(module);
        return Next(hostAnswers);
    }
    void ShutdownProc(ServiceModule& module, int32_t kind) override {
        if (realShutdown)
            module.ShutdownProc(kind);
        else
            shutdownKinds.push_back(kind);
    }
    // Forgets what was asked and answered; the choice of shutdown step stays.
    void Clear() {
        processAnswers.clear();
        hostAnswers.clear();
        probes.clear();
        shutdownKinds.clear();
        duringHosts = nullptr;
    }
};

class SchedulerTest : public ::testing::Test {
protected:
    static constexpr const char* kLogPath = "/opt/vespera/vespera.log";

    void SetUp() override { Reset(); }

    // A fresh start: default settings, the state a run begins with, an empty log, nothing called.
    void Reset() {
        scripted.Clear();
        fake.clock.Set(2026, 12, 22, 12, 0);  // a Tuesday, at noon
        fake.messages.posts.clear();
        module.settings = Settings{};
        module.Mode = ModeStandby;
        module.prevMode = -1;
        module.lapMinutes = module.extendMinutes = module.idleMinutes = module.holdMinutes = 0;
        module.loopThreadId = fake.runtime.threadId;
        module.tickTimerId = fake.messages.timerId;
        module.CloseLog();
        fake.files.files.clear();
        module.OpenLog(-1);  // every level
    }
    ScriptedCalls& calls() { return scripted; }

    // The shutdown window over the fake's noon when `open`, or on a day that never comes.
    void SetWindow(bool open) {
        module.settings.ShutdownDay = open ? 0 : 31;  // December 22nd is not the 31st
        module.settings.ShutdownTime = 1100;
        module.settings.ShutdownEndTime = 1300;
    }
    // Working hours at noon, or not: they run from StartTime to ShutdownTime (1100), wrapping.
    void SetWorkingHours(bool on) { module.settings.StartTime = on ? 1130 : 1230; }

    std::vector<std::string> LogLines() {
        std::vector<std::string> lines;
        std::istringstream in(fake.files.Content(kLogPath));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::vector<std::string> LinesWith(const std::string& text) {
        std::vector<std::string> found;
        for (const std::string& line : LogLines())
            if (line.find(text) != std::string::npos) found.push_back(line);
        return found;
    }
    static std::string ChangeText(int from, int to) {
        return "Mode=[" + std::to_string(from) + VESPERA_ARROW + std::to_string(to) + "]";
    }
    static std::string StayText(int mode) { return "Mode=[" + std::to_string(mode) + "]"; }

    FakePlatform fake;
    ScriptedCalls scripted;
    ServiceModule module{fake.os, scripted};
};
