// Stand-ins for the programs the Linux layer starts: a script of the test's own under the
// program's name in a directory of its own, and PATH and other variables set for the life of an
// object. The scripts name every other program by its full path, so PATH may hold nothing else.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/integration/scratch_directory.h"

// Sets an environment variable for the life of the object and puts the old value back.
class VariableOverride {
public:
    VariableOverride(const char* name, const std::string& value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~VariableOverride() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }
    VariableOverride(const VariableOverride&) = delete;
    VariableOverride& operator=(const VariableOverride&) = delete;

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

// Programs whose bodies the test writes; each run first appends its arguments, in brackets, as
// one line to the record.
class ProgramStandIns {
public:
    bool Add(const std::string& program, const std::string& body) {
        if (!dir_.ok()) return false;
        std::ofstream script(dir_ / program);
        script << "#!/bin/sh\n"
               << "for a in \"$@\"; do printf '[%s]' \"$a\" >> '" << Record() << "'; done\n"
               << "printf '\\n' >> '" << Record() << "'\n"
               << body << "\n";
        script.close();
        return script.good() && chmod((dir_ / program).c_str(), 0755) == 0;
    }
    const std::string& dir() const { return dir_.path(); }
    std::string Record() const { return dir_ / "record"; }
    std::string File(const std::string& name) const { return dir_ / name; }
    std::string Calls() const {
        std::ifstream in(Record());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    ScratchDirectory dir_;
};
