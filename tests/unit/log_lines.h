// Reading back the log lines that the tests' in-memory files hold: one parser of the line
// format "<stamp> -TAG- <name padded to 20>(<line in 4>):<body>", and the messages of a whole
// log as level, source file and body, for tests that compare what was said and not when or where.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "tests/fakes/fake_files.h"

// The lines of a log file, each with its '\n'; a last line without one is kept as it is.
inline std::vector<std::string> SplitLines(const std::string& content) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        end = end == std::string::npos ? content.size() : end + 1;
        lines.push_back(content.substr(start, end - start));
        start = end;
    }
    return lines;
}

// One line split into its stamp ("yyyy.mm.dd hh:mm:ss"), tag, message prefix and body. `ok`
// says whether the line had the log's shape. A name longer than its 20 columns pushes the
// parenthesis on, as "%-20s" does.
struct LogLine {
    bool ok = false;
    std::string stamp;
    std::string tag;
    std::string source;  // the name field, padding included
    int sourceLine = 0;
    std::string body;  // after the colon, with its line end
};

inline LogLine ParseLogLine(const std::string& line) {
    LogLine parsed;
    const size_t stampLength = 26;  // "yyyy.mm.dd hh:mm:ss -TAG- "
    const std::string pattern = "dddd.dd.dd dd:dd:dd -AAA- ";
    if (line.size() < stampLength) return parsed;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        const bool fits = pattern[i] == 'd'   ? std::isdigit(c) != 0
                          : pattern[i] == 'A' ? std::isupper(c) != 0
                                              : line[i] == pattern[i];
        if (!fits) return parsed;
    }
    const size_t open = line.find('(', stampLength);
    if (open == std::string::npos || open - stampLength < 20) return parsed;
    const size_t close = line.find("):", open);
    if (close == std::string::npos || close - open - 1 < 4) return parsed;
    const std::string number = line.substr(open + 1, close - open - 1);
    const size_t firstDigit = number.find_first_not_of(' ');
    if (firstDigit == std::string::npos) return parsed;
    for (size_t i = firstDigit; i < number.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(number[i]))) return parsed;
    }
    parsed.ok = true;
    parsed.stamp = line.substr(0, 19);
    parsed.tag = line.substr(21, 3);
    parsed.source = line.substr(stampLength, open - stampLength);
    parsed.sourceLine = std::stoi(number.substr(firstDigit));
    parsed.body = line.substr(close + 2);
    return parsed;
}

// What one log line said: its level, the emitting file's base name and its body.
struct LoggedMessage {
    std::string level;   // "LOG", "ERR", ...
    std::string source;  // the emitting file's base name, without its padding
    std::string body;    // the text after "):", without the line end

    bool operator==(const LoggedMessage&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const LoggedMessage& line) {
    return out << line.level << " " << line.source << ":" << line.body;
}

// Every line of the log at `path`; a line not in the log's format fails the test.
inline std::vector<LoggedMessage> LoggedMessages(FakeFiles& files, const std::string& path) {
    std::vector<LoggedMessage> messages;
    const std::string content = files.Exists(path) ? files.Content(path) : std::string();
    for (const std::string& line : SplitLines(content)) {
        const LogLine parsed = ParseLogLine(line);
        EXPECT_TRUE(parsed.ok) << "not a log line: " << line;
        if (!parsed.ok) continue;
        std::string source = parsed.source;
        source.erase(source.find_last_not_of(' ') + 1);
        std::string body = parsed.body;
        if (!body.empty() && body.back() == '\n') body.pop_back();
        messages.push_back({parsed.tag, source, body});
    }
    return messages;
}
