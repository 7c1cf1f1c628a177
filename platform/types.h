// Small value types shared by the facility interfaces and the core.
// They carry the meaning of the Windows records they stand for, in our own declarations.
#pragma once

#include <cstddef>
#include <cstdint>

// Win32 error codes the core looks at.
constexpr uint32_t kErrorSuccess = 0;
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorFilenameExcedRange = 206;  // a path longer than its buffer
constexpr uint32_t kErrorServiceAlreadyRunning = 1056;
constexpr uint32_t kErrorBadArguments = 160;  // a command line that is not one known switch
constexpr uint32_t kErrorServiceMarkedForDelete = 1072;

// A handle of any facility: 0 means none unless the facility says otherwise.
using Handle = uintptr_t;

// Local date and time, as GetLocalTime fills SYSTEMTIME.
struct LocalTime {
    uint16_t year = 0;
    uint16_t month = 0;      // 1 to 12
    uint16_t dayOfWeek = 0;  // 0 = Sunday to 6 = Saturday
    uint16_t day = 0;        // 1 to 31
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
};

// A GUID with its braced 38-character text form beside it.
struct Guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

// The service status record handed to the service manager with every report (SERVICE_STATUS).
struct ServiceStatus {
    uint32_t serviceType = 0x10;    // SERVICE_WIN32_OWN_PROCESS
    uint32_t currentState = 1;      // SERVICE_STOPPED
    uint32_t controlsAccepted = 1;  // SERVICE_ACCEPT_STOP
    uint32_t win32ExitCode = 0;
    uint32_t serviceSpecificExitCode = 0;
    uint32_t checkPoint = 0;
    uint32_t waitHint = 0;
};

// One message of a thread's queue (MSG, without the window).
struct ThreadMessage {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

constexpr uint32_t kWmQuit = 0x12;
constexpr uint32_t kWmTimer = 0x113;

// An address of either family: kAfInet with its 4 bytes, kAfInet6 with its 16 bytes, in network
// byte order; family 0 holds no address.
struct IpAddress {
    uint16_t family = 0;
    uint8_t bytes[16] = {};
    // The interface a link-local IPv6 address belongs to (sin6_scope_id), 0 for none: a request
    // to such an address leaves by that interface, and a reply comes in on it.
    uint32_t scope = 0;
};

// What one host name resolves to: its first IPv4 and its first IPv6 address (family 0 where the
// name has none of that family).
struct HostAddresses {
    IpAddress v4;
    IpAddress v6;
};

constexpr uint16_t kAfInet = 2;
constexpr uint16_t kAfInet6 = 23;  // the reference platform's number; each backend maps it
constexpr uint32_t kInaddrNone = 0xFFFFFFFFu;
constexpr uintptr_t kInvalidSocket = ~static_cast<uintptr_t>(0);
constexpr int kSocketError = -1;
