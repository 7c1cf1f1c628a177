// The notify protocol: each state arrives as one datagram on the socket NOTIFY_SOCKET names,
// a path or an abstract name.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/sd_notify.h"

namespace {

// A datagram socket bound to `name` ('@' first: the abstract namespace); -1 on failure.
int BindReceiver(const std::string& name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name must not be empty and must fit sun_path; no terminator is copied, as the address
    // was zeroed.
    std::memcpy(address.sun_path, name.data(), name.size());
    // A leading zero byte is what marks an abstract name to Linux; the @ is only its written form.
    if (name[0] == '@') address.sun_path[0] = '\0';
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    timeval wait{5, 0};  // so that a lost datagram ends the test instead of hanging it
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    // The length ends exactly with the name, because in an abstract address trailing zeros would
    // count as part of it.
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TEST(NotifySocket, EachStateArrivesAsOneDatagramAtAPathOrAnAbstractName) {
    const std::string id = std::to_string(getpid());
    // The process id keeps runs at the same time from sharing a socket.
    const std::string names[] = {"/tmp/vespera-notify-" + id, "@vespera-notify-" + id};
    const char* states[] = {"READY=1", "STOPPING=1",
                            "STATUS=毎日 00:00 時刻指定型シャットダウン（電源OFF）を行います。"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // A socket file left by an earlier run would make bind fail; an abstract name leaves no
        // file.
        if (name[0] == '/') unlink(name.c_str());
        const int receiver = BindReceiver(name);
        ASSERT_GE(receiver, 0);
        setenv("NOTIFY_SOCKET", name.c_str(), 1);
        EXPECT_TRUE(NotifySocketPresent());
        for (const char* state : states) {
            SCOPED_TRACE(state);
            EXPECT_TRUE(SdNotify(state));
            char buffer[512];
            // One recv takes one datagram, so two states can't be joined; the buffer is larger
            // than each state.
            const ssize_t received = recv(receiver, buffer, sizeof buffer, 0);
            ASSERT_GT(received, 0);
            EXPECT_EQ(std::string(buffer, static_cast<size_t>(received)), state);
        }
        close(receiver);
        // Closing the socket does not remove its file.
        if (name[0] == '/') unlink(name.c_str());
    }
    unsetenv("NOTIFY_SOCKET");
}

TEST(NotifySocket, WithoutAUsableSocketNothingIsSent) {
    // In turn: no variable, an empty one, a path that is not absolute, and an absolute path where
    // nothing listens.
    const char* values[] = {nullptr, "", "relative/path", "/tmp/vespera-notify-none-here"};
    for (const char* value : values) {
        // A null pointer can't be used as trace text, so the unset case gets a label.
        SCOPED_TRACE(value != nullptr ? value : "(unset)");
        if (value == nullptr)
            unsetenv("NOTIFY_SOCKET");
        else
            setenv("NOTIFY_SOCKET", value, 1);
        EXPECT_FALSE(SdNotify("READY=1"));
    }
    unsetenv("NOTIFY_SOCKET");
}
