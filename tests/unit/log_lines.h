// Reading back the log lines that the tests' in-memory files hold.
#pragma once

#include <cctype>
#include <string>
#include <vector>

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
// says whether the line had the shape "<stamp> -TAG- <name padded to 20>(<line in 4>):<body>".
struct LogLine {
    bool ok = false;
    std::string stamp;
    std::string tag;
    std::string source;  // the 20-column name field, padding included
    int sourceLine = 0;
    std::string body;    // after the colon, with its line end
};

inline LogLine ParseLogLine(const std::string& line) {
    LogLine parsed;
    const size_t stampLength = 26;
    const size_t prefixLength = 27;  // 20 name columns, "(", 4 digits, "):"
    if (line.size() < stampLength + prefixLength) return parsed;
    const std::string pattern = "dddd.dd.dd dd:dd:dd -";
    for (size_t i = 0; i < pattern.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
        if (pattern[i] == 'd' ? !digit : line[i] != pattern[i]) return parsed;
    }
    if (line.compare(24, 2, "- ") != 0) return parsed;
    const std::string prefix = line.substr(stampLength, prefixLength);
    if (prefix[20] != '(' || prefix.compare(25, 2, "):") != 0) return parsed;
    const std::string number = prefix.substr(21, 4);
    const size_t firstDigit = number.find_first_not_of(' ');
    if (firstDigit == std::string::npos) return parsed;
    for (size_t i = firstDigit; i < number.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(number[i]))) return parsed;
    }
    parsed.ok = true;
    parsed.stamp = line.substr(0, 19);
    parsed.tag = line.substr(21, 3);
    parsed.source = prefix.substr(0, 20);
    parsed.sourceLine = std::stoi(number.substr(firstDigit));
    parsed.body = line.substr(stampLength + prefixLength);
    return parsed;
}
