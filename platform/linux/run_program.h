// Running a helper program (systemctl) found on PATH, with an argument vector and never through
// a shell, and waiting for it to end.
#pragma once

// argv: the program's name first, ended by a null. Returns the program's exit status, or -1 when
// it could not be started or did not end normally.
int RunProgram(const char* const argv[]);
