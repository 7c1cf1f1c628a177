source /vespera.bash
# Client-extension: the window opens at the third tick; the second stays in standby (a debug
# line); in the window the locks are asked for (no logind: a warning) and the one client pinged
# (an error); nothing is in use, so the container powers off.
window_at_tick 3 "ShutdownTrigger=2" "HostName00=255.255.255.255"
systemctl mask --now systemd-logind > /dev/null 2>&1
install_and_start
await_power_off
