// LinuxPlatform: the real Linux facilities, and the Platform of references to them.
#pragma once

#include "platform/linux/clock.h"
#include "platform/linux/com.h"
#include "platform/linux/console.h"
#include "platform/linux/dialogs.h"
#include "platform/linux/event_log.h"
#include "platform/linux/files.h"
#include "platform/linux/icmp.h"
#include "platform/linux/link_layer.h"
#include "platform/linux/messages.h"
#include "platform/linux/power.h"
#include "platform/linux/processes.h"
#include "platform/linux/profile.h"
#include "platform/linux/registry.h"
#include "platform/linux/runtime.h"
#include "platform/linux/service_dispatcher.h"
#include "platform/linux/service_manager.h"
#include "platform/linux/strings.h"
#include "platform/linux/tcp_sessions.h"
#include "platform/linux/text.h"
#include "platform/linux/user_sessions.h"
#include "platform/platform.h"
#include "platform/linux/load_counters.h"

// Owns one object of each facility by value and wires them together as it is constructed. Members
// are built in declaration order and destroyed in reverse, so one that takes another must stand
// below it. LinuxLinkLayer cannot be copied, so neither can this struct, and `os` never refers to
// another instance's members.
struct LinuxPlatform {
    LinuxClock clock;
    LinuxRuntime runtime;
    LinuxProfile profile;
    LinuxFiles files;
    LinuxRegistry registry;
    // Shares the one registry object with `com` below.
    LinuxServiceManager services{registry};
    LinuxServiceDispatcher dispatcher;
    LinuxEventLog eventLog;
    LinuxConsole console;
    LinuxPower power;
    LinuxProcesses processes;
    LinuxIcmp icmp;
    // Timer deadlines are set and checked by this clock's MonotonicMs, and GetMessage sleeps until
    // its RealInstant.
    LinuxMessages messages{clock};
    LinuxStrings strings;
    LinuxText text;
    LinuxDialogs dialogs;
    LinuxCom com{registry};
    LinuxLoadCounters loadCounters;
    LinuxLinkLayer linkLayer;
    LinuxTcpSessions tcpSessions;
    LinuxUserSessions sessions;
    // Stays last, once every facility exists; arguments match by position, with the instance
    // number between loadCounters and linkLayer.
    Platform os{clock,      runtime,  profile, files,   registry,  services,
                dispatcher, eventLog, console, power,   processes, icmp,
                messages,   strings,  text,    dialogs, com,       loadCounters, /*instance=*/1,
                linkLayer, tcpSessions, sessions};
};
