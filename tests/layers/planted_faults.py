#!/usr/bin/env python3
"""The layer check finds what is planted in a copy of the tree: the copy's own configured build
(its real include views and compile commands) gets, beside the real sources, core and backend
files that each break a layer one way (an include outside the layer or around its view, a
platform conditional in the core), and scripts/check-layers must name each of them, and name
nothing else. The OS headers planted are every header of the system's sys/, netinet/ and arpa/
folders and the POSIX ones below that preprocess on their own, one core file each; a backend file
with the same headers is no fault. The platform conditionals planted are one for every macro that
only one of the two targets' compilers predefines (c++ and MinGW-w64's x86_64-w64-mingw32-g++),
one core file each; without the Windows compiler those are not planted, and the test, which
then ran only in part, ends as a skip (77).

  planted_faults.py SOURCE_DIR
"""
import concurrent.futures
import glob
import os
import shutil
import subprocess
import sys
import tempfile

POSIX_HEADERS = ["unistd.h", "fcntl.h", "pthread.h", "dirent.h", "poll.h", "spawn.h", "sched.h",
                 "syslog.h", "termios.h", "dlfcn.h", "netdb.h", "ifaddrs.h", "pwd.h", "grp.h"]
TREE = ["CMakeLists.txt", "cmake", "service", "scheduler", "settings", "probes", "log", "text",
        "resources", "platform", "programs", "packaging", "doc"]

# (file planted, its text, what the check must say of it; None: nothing)
PLANTED = [
    ("scheduler/planted_relative.cpp", '#include "../platform/linux/icmp.h"\n',
     "scheduler/planted_relative.cpp: platform/linux/icmp.h is outside the core layer"),
    ("service/planted_relative_interface.cpp", '#include "../platform/icmp.h"\n',
     "service/planted_relative_interface.cpp: relative include \"../platform/icmp.h\""),
    ("probes/planted_header.h", '#pragma once\n#include <sys/socket.h>\n#include "./use_cause.h"\n',
     "probes/planted_header.h: OS header"),
    ("probes/planted_through_header.cpp", '#include "probes/use_cause.h"\n'
     '#include "probes/planted_header.h"\n',
     'probes/planted_header.h: relative include "./use_cause.h"'),
    ("log/planted_windows.cpp", "#include <windows.h>\n",
     "log/planted_windows.cpp: does not preprocess in its layer (core): "
     "log/planted_windows.cpp:1:10: fatal error: windows.h: No such file or directory"),
    ("settings/planted_backend.cpp", '#include "platform/linux/icmp.h"\n',
     "settings/planted_backend.cpp: does not preprocess in its layer (core): "
     "settings/planted_backend.cpp:1:10: fatal error: platform/linux/icmp.h: No such file"),
    # The target's facts header by its own name, around the view, and another backend's.
    ("settings/planted_backend_facts.cpp", '#include "platform/linux/facts.h"\n',
     "settings/planted_backend_facts.cpp: does not preprocess in its layer (core): "
     "settings/planted_backend_facts.cpp:1:10: fatal error: platform/linux/facts.h: No such file"),
    ("scheduler/planted_relative_facts.cpp", '#include "../platform/linux/facts.h"\n',
     'scheduler/planted_relative_facts.cpp: relative include "../platform/linux/facts.h"'),
    ("probes/planted_other_facts.cpp", '#include "../platform/win32/facts.h"\n',
     "probes/planted_other_facts.cpp: platform/win32/facts.h is outside the core layer"),
    ("platform/linux/planted_other_facts.cpp", '#include "../win32/facts.h"\n',
     "platform/linux/planted_other_facts.cpp: platform/win32/facts.h is outside the linux layer"),
    # The reader the backends share is theirs alone.
    ("log/planted_shared.cpp", '#include "platform/shared/profile_format.h"\n',
     "log/planted_shared.cpp: does not preprocess in its layer (core): "
     "log/planted_shared.cpp:1:10: fatal error: platform/shared/profile_format.h: No such file"),
    ("service/planted_relative_shared.cpp", '#include "../platform/shared/profile_format.h"\n',
     "service/planted_relative_shared.cpp: platform/shared/profile_format.h is outside the core "
     "layer"),
    # Platform conditionals in the core, in the shared text rules and in an interface, in a
    # header that no source includes and over a continued line.
    ("scheduler/planted_conditional.cpp", "#ifdef __linux__\nint planted;\n#endif\n",
     "scheduler/planted_conditional.cpp: platform conditional on __linux__ (line 1)"),
    ("service/planted_conditional.h", "#pragma once\n// _WIN32 in a comment is no fault\n"
     "#if VESPERA_PLANTED || \\\n    defined(_WIN32)\n#endif\n",
     "service/planted_conditional.h: platform conditional on _WIN32 (line 3)"),
    ("platform/planted_conditional.h", "#pragma once\n#if 0\n#elif defined __APPLE__\n#endif\n",
     "platform/planted_conditional.h: platform conditional on __APPLE__ (line 3)"),
    ("text/planted_conditional.cpp", "#define PLANTED_ON_WINDOWS /* 64 */ defined(_WIN64)\n",
     "text/planted_conditional.cpp: platform conditional on _WIN64 (line 1)"),
    # Names that only look like them, and a platform's macro where no directive tests it.
    ("probes/planted_conditional_clean.cpp", "/* #ifdef __linux__\n */\n"
     '#if defined(VESPERA_WIN32_STYLE) || defined(WIN32_LEAN_AND_MEAN)\n#endif\n'
     '#define PLANTED_TEXT "#if _WIN32"\nint HRESULT_FROM_WIN32 = 0;  // #ifdef _WIN32\n', None),
    ("text/planted_core.cpp", '#include "service/service_module.h"\n',
     "text/planted_core.cpp: service/service_module.h is outside the text layer"),
    ("platform/linux/planted_relative_core.cpp", '#include "../../probes/use_cause.h"\n',
     "platform/linux/planted_relative_core.cpp: probes/use_cause.h is outside the linux layer"),
    ("platform/linux/planted_relative_own.cpp", '#include "./icmp.h"\n',
     'platform/linux/planted_relative_own.cpp: relative include \"./icmp.h\"'),
    ("scheduler/planted_beside.cpp", '#include "local_time_after.h"\n',
     "scheduler/planted_beside.cpp: scheduler/local_time_after.h is not reached through the "
     "core layer's include view"),
    ("platform/linux/planted_os.cpp", "#include <unistd.h>\n#include <sys/socket.h>\n"
     '#include "platform/linux/icmp.h"\n#include "platform/icmp.h"\n#include "platform/facts.h"\n'
     '#include "platform/shared/profile_format.h"\n#ifdef __linux__\n#endif\n', None),
    ("scheduler/planted_clean.cpp", '#include <vector>\n#include <cstdio>\n'
     '#include "platform/icmp.h"\n#include "service/service_module.h"\n'
     '#include "platform/facts.h"\n', None),
]


def os_headers():
    """The system's OS headers that a C++ file can include alone."""
    names = POSIX_HEADERS[:]
    for folder in ("sys", "netinet", "arpa"):
        for base in ["/usr/include"] + glob.glob("/usr/include/*-linux-gnu"):
            names += sorted(os.path.relpath(p, base) for p in glob.glob(f"{base}/{folder}/*.h"))

    def alone(name):
        run = subprocess.run(["c++", "-std=c++20", "-xc++", "-E", "-o", os.devnull, "-"],
                             input=f"#include <{name}>\n", capture_output=True, text=True)
        return run.returncode == 0

    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        return [n for n, ok in zip(names, pool.map(alone, names)) if ok]


WINDOWS_COMPILER = "x86_64-w64-mingw32-g++"


def predefined(compiler):
    """The names of the macros that `compiler` predefines for C++."""
    run = subprocess.run([compiler, "-std=c++20", "-xc++", "-dM", "-E", "-o", "-", os.devnull],
                         capture_output=True, text=True, check=True)
    return {line.split()[1].split("(")[0] for line in run.stdout.splitlines()
            if line.startswith("#define ")}


def target_macros():
    """The macros that tell the two targets apart, or None without the Windows compiler."""
    if shutil.which(WINDOWS_COMPILER) is None:
        return None
    return sorted(predefined("c++") ^ predefined(WINDOWS_COMPILER))


def main():
    source = os.path.realpath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory(prefix="vespera-layers-") as scratch:
        tree = os.path.join(scratch, "src")
        os.mkdir(tree)
        for item in TREE:
            path = os.path.join(source, item)
            if os.path.isdir(path):
                shutil.copytree(path, os.path.join(tree, item), symlinks=True)
            else:
                shutil.copy(path, os.path.join(tree, item))
        expected = {}
        for name, text, says in PLANTED:
            with open(os.path.join(tree, name), "w") as f:
                f.write(text)
            if says:
                expected[name] = says
        headers = os_headers()
        if len(headers) < 20:
            failures.append(f"only {len(headers)} OS headers found to plant")
        for i, header in enumerate(headers):
            name = f"scheduler/planted_os_{i}.cpp"
            with open(os.path.join(tree, name), "w") as f:
                f.write(f"#include <vector>\n#include <{header}>\n")
            expected[name] = f"{name}: OS header "
        macros = target_macros()
        for i, macro in enumerate(macros or []):
            name = f"probes/planted_macro_{i}.cpp"
            with open(os.path.join(tree, name), "w") as f:
                f.write(f"#if defined({macro})\n#endif\n")
            expected[name] = f"{name}: platform conditional on {macro} (line 1)"
        build = os.path.join(scratch, "build")
        configure = subprocess.run(["cmake", "-S", tree, "-B", build, "-DVESPERA_TESTS=OFF"],
                                   capture_output=True, text=True)
        if configure.returncode != 0:
            print(configure.stdout, configure.stderr)
            return 1
        check = subprocess.run([os.path.join(source, "scripts/check-layers"), build,
                                "--source-root", tree], capture_output=True, text=True)
        lines = [l for l in check.stdout.splitlines() if l.startswith("layers: ")]
        if check.returncode != 1:
            failures.append(f"the check ended with {check.returncode}, not 1")
        for name, says in sorted(expected.items()):
            if not any(says in line for line in lines):
                failures.append(f"not found: {says}")
        for name, _, says in PLANTED:
            if says is None and any(l.startswith(f"layers: {name}: ") for l in lines):
                failures.append(f"a fault said of {name}, which keeps its layer")
        planted = [name for name, _, _ in PLANTED] + list(expected)
        for line in lines:
            if not any(line.startswith(f"layers: {name}: ") for name in planted):
                failures.append(f"said of no planted fault: {line}")
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    print(f"layers: every one of {len(expected)} planted faults found, {len(headers)} of them "
          f"OS headers, {len(macros or [])} of them target macros, and nothing else")
    if macros is None:
        print(f"SKIP: no {WINDOWS_COMPILER}: the macros that tell the targets apart were not "
              "planted")
        return 77
    return 0


if __name__ == "__main__":
    sys.exit(main())
