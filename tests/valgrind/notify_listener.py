#!/usr/bin/python3
"""Listens on a datagram socket as the service manager's notify socket and appends every message
it receives, one a line, to a file. Ends by itself after `seconds`, or on SIGTERM."""

import os
import signal
import socket
import sys
import time


def main():
    path, out, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    if os.path.exists(path):
        os.unlink(path)
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    sock.bind(path)
    deadline = time.monotonic() + seconds
    with open(out, "a", encoding="utf-8") as stream:
        while time.monotonic() < deadline:
            sock.settimeout(max(0.1, deadline - time.monotonic()))
            try:
                data = sock.recv(4096)
            except socket.timeout:
                continue
            for line in data.decode("utf-8", "replace").splitlines():
                stream.write(line + "\n")
            stream.flush()


if __name__ == "__main__":
    main()
