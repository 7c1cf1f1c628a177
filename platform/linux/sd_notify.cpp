// SdNotify: a datagram to the AF_UNIX socket of $NOTIFY_SOCKET, a path or, with a leading '@',
// a name in the abstract namespace.
#include "platform/linux/sd_notify.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

// Both functions read NOTIFY_SOCKET afresh at each call and take only a value that begins with '/'
// or '@'. The sender opens a socket, sends one datagram without connecting and closes it again, so
// nothing is kept between calls.
bool NotifySocketPresent() {
    const char* path = std::getenv("NOTIFY_SOCKET");
    return path != nullptr && (path[0] == '/' || path[0] == '@');
}

bool SdNotify(const char* state) {
    const char* path = std::getenv("NOTIFY_SOCKET");
    if (path == nullptr || (path[0] != '/' && path[0] != '@')) return false;
    const size_t length = std::strlen(path);
    sockaddr_un address{};
    if (length >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path, length);
    if (address.sun_path[0] == '@') address.sun_path[0] = '\0';
    // The length leaves out a terminating null, because in the abstract namespace each counted
    // byte is part of the name: "@abc" gives the offset of sun_path plus 4.
    const socklen_t addressLength =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);

    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ssize_t sent = sendto(fd, state, std::strlen(state), MSG_NOSIGNAL,
                          reinterpret_cast<const sockaddr*>(&address), addressLength);
    close(fd);
    return sent == static_cast<ssize_t>(std::strlen(state));
}
