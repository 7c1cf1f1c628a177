source /vespera.bash
DIR=/var/lib/prometheus/node-exporter
FILE=$DIR/vespera.prom
mkdir -p "$DIR"
no_window "MetricsFile=$FILE"
install_and_start
# The unit keeps the file system read-only but for the service's own directories.
wait_for_log 30 "$FILE cannot be written (error 5)" \
    || fail "no warning of the read-only directory: $(cat "$LOG")"
[ ! -e "$FILE" ] || fail "the file was written through the unit's protection"
ls -A "$DIR" | grep -q . && fail "files left in the directory: $(ls -A "$DIR")"
# The drop-in of the manual page, as `systemctl edit vespera` saves it.
mkdir -p /etc/systemd/system/vespera.service.d
printf '[Service]\nReadWritePaths=%s\n' "$DIR" > /etc/systemd/system/vespera.service.d/override.conf
systemctl daemon-reload
systemctl restart vespera || fail "the restart failed: $(systemctl status vespera)"
wait_until 30 test -s "$FILE" || fail "no metrics file after the drop-in: $(tail -n 5 "$LOG")"
grep -qx 'vespera_mode{mode="standby"} 1' "$FILE" || fail "not in standby: $(cat "$FILE")"
[ "$(stat -c %a "$FILE")" = 644 ] || fail "the file's mode is $(stat -c %a "$FILE")"
[ "$(ls -A "$DIR")" = vespera.prom ] || fail "files left beside it: $(ls -A "$DIR")"
echo PASS
