// The lines of the settings file as the reader took them, kept for the check: where each key
// stands, and what the reader did with each line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/profile.h"

struct SettingsLine {
    uint32_t number = 0;
    ProfileLine::Kind kind = ProfileLine::Key;
    bool bracketed = false;
    bool invisible = false;
    bool undecodable = false;
    bool cut = false;
    std::string name;
    std::string value;
};

class SettingsLines final : public ProfileLineSink {
public:
    void Line(const ProfileLine& line) override;
    // The number of the line that gives `key` in the first [Settings] section; 0 when none does
    // or the profile keeps no lines.
    uint32_t KeyLine(const char* key) const;
    // As KeyLine, for the slot "<prefix><index as two digits>".
    uint32_t SlotLine(const char* prefix, int index) const;

    std::vector<SettingsLine> lines;
    ProfileEncoding encoding = ProfileEncoding::Utf8;
};
