// FakePlatform: one fake of every facility, and the Platform of references to them that a test
// hands to a ServiceModule. Tests script and inspect the fakes directly.
#pragma once

#include "platform/platform.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_com.h"
#include "tests/fakes/fake_console.h"
#include "tests/fakes/fake_dialogs.h"
#include "tests/fakes/fake_event_log.h"
#include "tests/fakes/fake_files.h"
#include "tests/fakes/fake_icmp.h"
#include "tests/fakes/fake_link_layer.h"
#include "tests/fakes/fake_messages.h"
#include "tests/fakes/fake_power.h"
#include "tests/fakes/fake_processes.h"
#include "tests/fakes/fake_profile.h"
#include "tests/fakes/fake_registry.h"
#include "tests/fakes/fake_runtime.h"
#include "tests/fakes/fake_service_dispatcher.h"
#include "tests/fakes/fake_service_manager.h"
#include "tests/fakes/fake_strings.h"
#include "tests/fakes/fake_tcp_sessions.h"
#include "tests/fakes/fake_text.h"
#include "tests/fakes/fake_load_counters.h"
#include "tests/fakes/fake_user_sessions.h"

// Wires a set of scripted fakes into one Platform, so code under test acts through `os` while the
// test sets up and reads the same objects by name. The ICMP and link-layer fakes share `clock`, so
// time spent waiting in one has also passed for the other. Copying the struct would leave the
// copied fakes on the original's clock.
struct FakePlatform {
    FakeClock clock;
    FakeRuntime runtime;
    FakeProfile profile;
    FakeFiles files;
    FakeRegistry registry;
    FakeServiceManager services;
    FakeServiceDispatcher dispatcher;
    FakeEventLog eventLog;
    FakeConsole console;
    FakePower power;
    FakeProcesses processes;
    // A wait here that ends at 30 ms leaves `clock` at 30, and link-layer requests sent next count
    // their answer delays from there.
    FakeIcmp icmp{clock};
    FakeMessages messages;
    FakeStrings strings;
    FakeText text;
    FakeDialogs dialogs;
    FakeCom com;
    FakeLoadCounters loadCounters;
    // Only time is shared with `icmp`: each fake keeps its own `interruptAtMs` and `interrupted`,
    // so a stop scripted for both must be set on both.
    FakeLinkLayer linkLayer{clock};
    FakeTcpSessions tcpSessions;
    FakeUserSessions sessions;
    // Arguments match by position, so a new facility must take the same place here as in Platform.
    Platform os{clock,      runtime,  profile, files,   registry,  services,
                dispatcher, eventLog, console, power,   processes, icmp,
                messages,   strings,  text,    dialogs, com,       loadCounters, /*instance=*/1,
                linkLayer, tcpSessions, sessions};
};
