source /inside.bash
settings() {
    printf '%s\n' '[Settings]' "$@" ShutdownTrigger=1 ShutdownKind=2 ShutdownTime=2300 \
        ShudownRange=3 StartTime=800 > /tmp/rehearse.ini
}
rehearse() {
    /opt/vespera/vespera-rehearse --ini /tmp/rehearse.ini --start "2026-12-22 22:55" \
        --speed 3000 --steps 12 > /tmp/out 2> /tmp/err || fail "the rehearsal ended with $?"
}
session_open() { loginctl list-sessions --no-legend | grep -q anna; }

useradd -m anna || fail "no user"
wait_until 60 loginctl list-sessions || fail "logind does not answer"
# A terminal of its own, with a login session of anna's on it through PAM.
script -qfc "su -l anna -c 'tty > /tmp/anna.tty; exec sleep 600'" /dev/null < /dev/null \
    > /dev/null 2>&1 &
holder=$!
wait_until 30 session_open || fail "no session: $(loginctl list-sessions --no-legend)"
wait_until 10 test -s /tmp/anna.tty || fail "the session's terminal is not known"
tty=$(cat /tmp/anna.tty)
id=$(loginctl list-sessions --no-legend | awk '$3 == "anna" { print $1 }')
loginctl show-session "$id" -p Class -p Type -p TTY -p IdleHint -p IdleSinceHint

# Input on the terminal a minute ago: the night is held up, the session named.
touch -a -d '-1 minute' "$tty"
settings UserIdleMinutes=10
rehearse
grep -q "\[anna\] Session $id (${tty#/dev/}) input 1 min ago!" /tmp/out \
    || fail "the session is not named: $(tail -n 20 /tmp/out)"
! grep -q 'ShutdownProc(' /tmp/out || fail "a shutdown while the user was at the terminal"
grep -q 'Mode=\[1→2\]' /tmp/out || fail "the window was not held up"
grep -q 'UserIdleMinutes=10' /tmp/out || fail "the settings line is missing"

# The same session, its last input two hours back: idle, so the night shuts down.
touch -a -d '-2 hours' "$tty"
rehearse
grep -q 'All user sessions idle!' /tmp/out || fail "the session was not idle: $(tail -n 20 /tmp/out)"
grep -q 'ShutdownProc(2)!!!' /tmp/out || fail "no shutdown once idle: $(tail -n 20 /tmp/out)"

# Input now, but no UserIdleMinutes: the sessions are not asked.
touch -a "$tty"
settings
rehearse
grep -q 'ShutdownProc(2)!!!' /tmp/out || fail "without the key the session held: $(tail -n 20 /tmp/out)"
! grep -q 'Session ' /tmp/out || fail "the sessions were asked without the key"
kill "$holder" 2>/dev/null || true
echo ok
