// The one connection of a run to the system bus, through sd-bus, for every question to
// systemd-logind: its shutdown locks, its sessions and their idle hints, and the announced
// shutdown. The connection opens at the first question and again after the bus dropped it;
// every call has a time limit (kQueryLimitMs, sd_bus_set_method_call_timeout) and a stop ends
// the call in progress at once. Calls are made from one thread at a time (the service thread);
// InterruptLogind may come from any thread.
#pragma once

#include <systemd/sd-bus.h>

#include <cstddef>
#include <cstdint>

// The bus names of logind.
constexpr const char* kLogindService = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";
constexpr const char* kLogindSession = "org.freedesktop.login1.Session";

// An sd-bus message, unreferenced when it goes.
class BusMessage {
public:
    BusMessage() = default;
    BusMessage(const BusMessage&) = delete;
    BusMessage& operator=(const BusMessage&) = delete;
    ~BusMessage() { sd_bus_message_unref(message_); }
    sd_bus_message* get() const { return message_; }
    sd_bus_message** out() { return &message_; }

private:
    sd_bus_message* message_ = nullptr;
};

// Sends `call` on the run's connection and waits for its reply, at most the time limit.
// 0 with `reply` set; else the error: kErrorRequestTimedOut when no reply came in time,
// kErrorRequestCancelled after InterruptLogind, the errno of a bus that cannot be reached
// (ENOENT, ECONNREFUSED) or of the error reply.
uint32_t CallLogind(sd_bus_message* call, BusMessage& reply);

// The `count` calls sent at once and their replies waited for together, within one time
// limit: 0 with each reply in `replies` and its error (0, or as CallLogind's) in `errors`; else
// the error that ended them all (a time-out, a stop, a bus that cannot be reached).
uint32_t CallLogindAll(sd_bus_message* const* calls, BusMessage* replies, uint32_t* errors,
                       size_t count);

// A new method call to logind's object `path`, interface `interface`, on the run's connection;
// 0, or the errno of a bus that cannot be reached.
uint32_t NewLogindCall(const char* path, const char* interface, const char* member,
                       BusMessage& call);

// Closes the run's connection (at the run's end); the next question opens a new one.
void CloseLogindBus();

// From any thread: the call in progress ends at once and counts as cancelled, and so does
// every later one. A stop is final.
void InterruptLogind();
