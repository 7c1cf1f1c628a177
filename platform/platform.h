// The platform: one reference to each facility. The core reaches the operating system only
// through these; the Windows build, the Linux build and the tests each hand in their own.
#pragma once

#include "platform/clock.h"
#include "platform/com.h"
#include "platform/console.h"
#include "platform/dialogs.h"
#include "platform/event_log.h"
#include "platform/files.h"
#include "platform/icmp.h"
#include "platform/messages.h"
#include "platform/power.h"
#include "platform/processes.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/strings.h"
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
    Handle instance;  // the module instance whose resources are read
    // The users' sessions; a platform that hands in none has no sessions to ask.
    UserSessions& sessions = NoUserSessions();
};
