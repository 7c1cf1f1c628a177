// The platform: one reference to each facility. The core reaches the operating system only
// through these; the Windows build, the Linux build and the tests each hand in their own.
#pragma once

#include "platform/absent_facilities.h"
#include "platform/clock.h"
#include "platform/com.h"
#include "platform/console.h"
#include "platform/dialogs.h"
#include "platform/event_log.h"
#include "platform/files.h"
#include "platform/icmp.h"
#include "platform/load_counters.h"
#include "platform/link_layer.h"
#include "platform/messages.h"
#include "platform/power.h"
#include "platform/processes.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/strings.h"
#include "platform/tcp_sessions.h"
#include "platform/text.h"
#include "platform/user_sessions.h"

struct Platform {
    Clock& clock;
    Runtime& runtime;
    Profile& profile;
    Files& files;
    Registry& registry;
    ServiceManager& services;
    ServiceDispatcher& dispatcher;
    EventLog& eventLog;
    Console& console;
    Power& power;
    Processes& processes;
    Icmp& icmp;
    Messages& messages;
    Strings& strings;
    Text& text;
    Dialogs& dialogs;
    Com& com;
    LoadCounters& loadCounters;
    Handle instance;  // the module instance whose resources are read
    // The facilities added since the first release, after the instance so that a platform put
    // together before them still builds; a platform that hands in none gets the stand-ins of
    // platform/absent_facilities.h.

    // The link layer of the host probe's LinkProbe; a platform that gives none asks nobody.
    LinkLayer& linkLayer = AbsentLinkLayer();
    // The established connections; where a platform hands in none, every listing answers that
    // it cannot look, which the probe that asks it counts as use.
    TcpSessions& tcpSessions = AbsentTcpSessions();
    // The users' sessions; a platform that hands in none has no sessions to ask.
    UserSessions& sessions = AbsentUserSessions();
};
