// Win32Platform: the real Win32 facilities, and the Platform of references to them.
#pragma once

#include "platform/platform.h"
#include "platform/win32/clock.h"
#include "platform/win32/com.h"
#include "platform/win32/console.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/event_log.h"
#include "platform/win32/files.h"
#include "platform/win32/icmp.h"
#include "platform/win32/link_layer.h"
#include "platform/win32/messages.h"
#include "platform/win32/power.h"
#include "platform/win32/processes.h"
#include "platform/win32/profile.h"
#include "platform/win32/registry.h"
#include "platform/win32/runtime.h"
#include "platform/win32/service_dispatcher.h"
#include "platform/win32/service_manager.h"
#include "platform/win32/strings.h"
#include "platform/win32/tcp_sessions.h"
#include "platform/win32/text.h"
#include "platform/win32/load_counters.h"
#include "platform/win32/user_sessions.h"

// Owns one object of each facility by value and hands them out through `os`, so code that takes a
// Platform works on these very objects. Since `os` refers to its siblings, the struct must outlive
// every user of `os`, and a copy's `os` would still refer to the facilities of the source.
struct Win32Platform {
    Win32Clock clock;
    Win32Runtime runtime;
    Win32Profile profile;
    Win32Files files;
    Win32Registry registry;
    Win32ServiceManager services;
    Win32ServiceDispatcher dispatcher;
    Win32EventLog eventLog;
    Win32Console console;
    Win32Power power;
    Win32Processes processes;
    Win32Icmp icmp;
    Win32Messages messages;
    Win32Strings strings;
    Win32Text text;
    Win32Dialogs dialogs;
    Win32Com com;
    Win32LoadCounters loadCounters;
    Win32LinkLayer linkLayer;
    Win32TcpSessions tcpSessions;
    Win32UserSessions sessions;
    // Declared last because members are built in declaration order and destroyed in reverse: the
    // facilities exist before `os` binds to them and outlast it. The list is matched by position,
    // with the instance handle between loadCounters and linkLayer, so a new facility needs its
    // place here as well as a member above.
    Platform os{clock,      runtime,  profile, files,   registry,  services,
                dispatcher, eventLog, console, power,   processes, icmp,
                messages,   strings,  text,    dialogs, com,       loadCounters, ExecutableInstance(),
                linkLayer, tcpSessions, sessions};
};
