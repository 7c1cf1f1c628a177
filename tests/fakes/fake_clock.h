// FakeClock: a clock the test sets and advances. Local time and milliseconds move together
// only when the test says so; Sleep advances the milliseconds and records the pause. It keeps no
// time zone: its calendar counts its local time as UTC.
#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "tests/fakes/zoneless_clock.h"

class FakeClock : public ZonelessClock {
public:
    FakeClock() { Set(2026, 12, 22, 12, 0, 0); }

    // Sets the local date and time; the day of the week follows from the date.
    void Set(int year, int month, int day, int hour, int minute, int second = 0) {
        using namespace std::chrono;
        const sys_days date{std::chrono::year{year} / month / day};
        const year_month_day ymd{date};
        now_.year = static_cast<uint16_t>(int(ymd.year()));
        now_.month = static_cast<uint16_t>(unsigned(ymd.month()));
        now_.day = static_cast<uint16_t>(unsigned(ymd.day()));
        now_.dayOfWeek = static_cast<uint16_t>(weekday{date}.c_encoding());
        now_.hour = static_cast<uint16_t>(hour);
        now_.minute = static_cast<uint16_t>(minute);
        now_.second = static_cast<uint16_t>(second);
        now_.milliseconds = 0;
    }

    // Moves the local time on by whole minutes, across midnight and month ends.
    void AdvanceMinutes(int minutes) {
        using namespace std::chrono;
        const sys_days date{std::chrono::year{now_.year} / now_.month / now_.day};
        const auto t = date + hours{now_.hour} + std::chrono::minutes{now_.minute + minutes} +
                       seconds{now_.second};
        const sys_days newDate = floor<days>(t);
        const hh_mm_ss<seconds> clock{floor<seconds>(t - newDate)};
        const year_month_day ymd{newDate};
        Set(int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())),
            int(clock.hours().count()), int(clock.minutes().count()), int(clock.seconds().count()));
        ms_ += static_cast<uint64_t>(minutes) * 60000u;
    }

    void GetLocalTime(LocalTime& now) override { now = now_; }
    // The local time some minutes on: by `zone` when a test gives one (a time zone's rules),
    // else on the local time's calendar.
    void GetLocalTimeAfter(uint32_t minutes, LocalTime& at) override {
        if (zone) {
            zone(now_, minutes, at);
            return;
        }
        ZonelessClock::GetLocalTimeAfter(minutes, at);
    }
    uint32_t GetTickCount() override { return static_cast<uint32_t>(ms_); }
    uint64_t MonotonicMs() override { return ms_; }
    std::chrono::steady_clock::time_point RealInstant(uint64_t) override {
        return std::chrono::steady_clock::now();
    }
    void Sleep(uint32_t ms) override {
        sleeps.push_back(ms);
        ms_ += ms;
    }

    std::function<void(const LocalTime& now, uint32_t minutes, LocalTime& at)> zone;
    LocalTime now_{};
    uint64_t ms_ = 1000;
    std::vector<uint32_t> sleeps;
};
