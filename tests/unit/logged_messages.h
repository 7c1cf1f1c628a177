// Reads back the lines that a module wrote to its log in FakeFiles, split into level, source
// file and message body, so tests compare what was said and not the time or the line number.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fakes/fake_files.h"

struct LoggedMessage {
    std::string level;   // "LOG", "ERR", ...
    std::string source;  // the emitting file's base name
    std::string body;    // the text after "):", without the line end

    bool operator==(const LoggedMessage&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const LoggedMessage& line) {
    return out << line.level << " " << line.source << ":" << line.body;
}

// Every line of the log at `path`; a line not in the log's format fails the test.
inline std::vector<LoggedMessage> LoggedMessages(FakeFiles& files, const std::string& path) {
    static const std::regex shape(
        R"(^\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2} -([A-Z]{3})- (.{20,}?)\( *\d+\):(.*)$)");
    std::vector<LoggedMessage> lines;
    std::istringstream in(files.Exists(path) ? files.Content(path) : std::string());
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(text, m, shape)) << "not a log line: " << text;
        if (m.empty()) continue;
        std::string source = m[2].str();
        source.erase(source.find_last_not_of(' ') + 1);
        lines.push_back({m[1].str(), source, m[3].str()});
    }
    return lines;
}
