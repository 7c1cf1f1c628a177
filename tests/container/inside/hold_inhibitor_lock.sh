source /vespera.bash
window_at_tick 1
hold_until_released '\[nightly backup\] Shutdown locked! pid=[0-9]* why=\[copying disks\]' \
    systemd-inhibit --what=shutdown --mode=block --who="nightly backup" --why="copying disks" \
    sleep 600
