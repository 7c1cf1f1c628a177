# Sourced by the Wine tests: a fresh 64-bit Wine prefix for this test alone, booted with the
# Japanese ANSI code page (932) and no display, torn down when the test ends. The programs under
# test are copied to C:\vespera, as an administrator would install them. A prefix is booted once
# for each Wine version, locale and set of overrides, and each test gets a copy of it (as the
# container tests get a copy of their cached root): tests side by side do not boot one each.
# Needs VESPERA_WINDOWS_BUILD_DIR (the cross-build directory holding vespera.exe).
set -euo pipefail

: "${VESPERA_WINDOWS_BUILD_DIR:?the Windows build directory}"
unset DISPLAY WAYLAND_DISPLAY
# A test may add overrides of its own (VESPERA_WINE_DLL_OVERRIDES, in the same form).
export WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=${VESPERA_WINE_DLL_OVERRIDES:+;$VESPERA_WINE_DLL_OVERRIDES}"
# LC_ALL (not LANG) gives code page 932, even without the locale installed on this machine. Every
# Wine command gets it, from the session's first process on, whose locale the services inherit.
# It is handed over by env: the shell itself would complain of a locale it does not have.
# A test may boot its session with another locale: VESPERA_WINE_LOCALE, env's NAME=VALUE words.
read -r -a wine_locale <<< "${VESPERA_WINE_LOCALE:-LC_ALL=ja_JP.UTF-8}"
wine() { env "${wine_locale[@]}" wine "$@"; }
wineboot() { env "${wine_locale[@]}" wineboot "$@"; }
TEST_ROOT=$(mktemp -d /tmp/vespera-wine.XXXXXX)
export WINEPREFIX=$TEST_ROOT/prefix

end_prefix() {
    wineserver -k 2>/dev/null || true
    rm -rf "$TEST_ROOT"
}
trap end_prefix EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Wine's notes about its missing 32-bit loader go to stderr; they are kept out of the output.
wine_run() { wine "$@" 2>>"$TEST_ROOT/wine-stderr.txt"; }

# The booted prefix that this test copies: made by the first test that needs it, under a lock, in
# VESPERA_WINE_PREFIX_CACHE (by default beside the Windows build). `wineboot -i` returns while
# services.exe is still starting: wait for the server to go idle and end before it is copied.
prefix_cache=${VESPERA_WINE_PREFIX_CACHE:-$VESPERA_WINDOWS_BUILD_DIR/wine-prefixes}
prefix_key=$(printf '%s|%s|%s' "$(command wine --version)" "${wine_locale[*]}" \
    "$WINEDLLOVERRIDES" | sha1sum | cut -c1-16)
booted=$prefix_cache/$prefix_key
mkdir -p "$prefix_cache"
(
    flock 9
    if [ ! -f "$booted/booted" ]; then
        rm -rf "$booted"
        mkdir -p "$booted"
        WINEPREFIX=$booted/prefix wineboot -i >/dev/null 2>&1
        WINEPREFIX=$booted/prefix wineserver -w
        touch "$booted/booted"
    fi
) 9> "$booted.lock"
cp -a "$booted/prefix" "$WINEPREFIX"

# One server for the rest of the test. The session's first command starts Wine's own services,
# which keep its standard streams open: it must not be one whose output is read.
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1

APP_DIR=$WINEPREFIX/drive_c/vespera
mkdir -p "$APP_DIR"
cp "$VESPERA_WINDOWS_BUILD_DIR/vespera.exe" "$APP_DIR/"
if [ -f "$VESPERA_WINDOWS_BUILD_DIR/vespera-rehearse.exe" ]; then
    cp "$VESPERA_WINDOWS_BUILD_DIR/vespera-rehearse.exe" "$APP_DIR/"
fi
cp "$VESPERA_WINDOWS_BUILD_DIR/reg_bytes.exe" "$TEST_ROOT/"
EXE='C:\vespera\vespera.exe'
LOG_FILE=$APP_DIR/vespera.log
INI_FILE=$APP_DIR/vespera.ini

# Writes the settings file in the Windows form (CR LF), from lines given as arguments.
write_ini() {
    { printf '[Settings]\r\n'; for line in "$@"; do printf '%s\r\n' "$line"; done; } > "$INI_FILE"
}

# The state word that `sc query` reports for the service (RUNNING, STOPPED, ...), or nothing.
service_state() {
    wine_run sc query Vespera | tr -d '\r' | sed -n 's/^ *STATE *: *[0-9]* *\([A-Z_]*\).*/\1/p'
}

# Polls until the service reports `state`, for at most `seconds`.
wait_state() {
    local state=$1 seconds=$2 i
    for ((i = 0; i < seconds * 4; i++)); do
        [ "$(service_state)" = "$state" ] && return 0
        sleep 0.25
    done
    fail "the service did not reach $state within ${seconds}s (now: $(service_state))"
}

# Polls until the log holds a line with `text` (ASCII), for at most `seconds`.
wait_log() {
    local text=$1 seconds=$2 i
    for ((i = 0; i < seconds * 4; i++)); do
        [ -f "$LOG_FILE" ] && LC_ALL=C grep -qaF -- "$text" "$LOG_FILE" && return 0
        sleep 0.25
    done
    fail "the log has no line with \"$text\" within ${seconds}s"
}

# The bytes of a UTF-8 text in code page 932, as a grep -P pattern of \x escapes.
sjis_pattern() {
    printf '%s' "$1" | iconv -f UTF-8 -t CP932 | od -A n -t x1 -v | tr -d '\n' | sed 's/ /\\x/g'
}

# True when the log holds a line matching the Perl pattern (bytes, no locale).
log_has() { LC_ALL=C grep -qaP -- "$1" "$LOG_FILE"; }

# A registry value as RegQueryValueExA returns it: its type, then its data bytes in hex.
reg_bytes() { wine_run "$TEST_ROOT/reg_bytes.exe" "$@" | tr -d '\r'; }

# What reg_bytes shows for a REG_SZ holding `text` (UTF-8 here) in code page 932 with its NUL.
sz_bytes() {
    echo "1 $(printf '%s' "$1" | iconv -f UTF-8 -t CP932 | od -A n -t x1 -v | tr -d '\n' \
        | sed 's/^ //') 00"
}

# True when the registry key exists (reg query finds it).
reg_key_exists() { wine_run reg query "$1" >/dev/null 2>&1; }

# For the tests that hold the service process in slices, whose start is slow: Wine's service
# manager, which reads how long it waits for a new service process (a text, in milliseconds)
# when it starts, is given two minutes and started again.
give_services_time() {
    wine_run reg add 'HKLM\SYSTEM\CurrentControlSet\Control' /v ServicesPipeTimeout \
        /t REG_SZ /d 120000 /f >/dev/null
    wineserver -k
    wineserver -w
    wineserver -p
    wine cmd /c exit </dev/null >/dev/null 2>&1
}

# Waits (at most 10 s) for the Linux process of this prefix's service to appear, stops it with
# SIGSTOP as soon as it does and prints its pid; nothing when none appeared. /proc is read every
# millisecond: a start on an idle machine reaches running within a few polls of a shell loop.
stop_service_at_birth() {
    /usr/bin/python3 - "$WINEPREFIX" <<'PY'
import os, signal, sys, time
prefix = ("WINEPREFIX=" + sys.argv[1]).encode()
seen = set()
deadline = time.monotonic() + 10
while time.monotonic() < deadline:
    for name in os.listdir("/proc"):
        if not name.isdigit() or name in seen:
            continue
        try:
            with open(f"/proc/{name}/cmdline", "rb") as f:
                if b"vespera.exe" not in f.read():
                    continue
            with open(f"/proc/{name}/environ", "rb") as f:
                if prefix not in f.read().split(b"\0"):
                    seen.add(name)
                    continue
            os.kill(int(name), signal.SIGSTOP)
        except OSError:
            continue
        print(name)
        sys.exit(0)
    time.sleep(0.001)
PY
}

# Lets the stopped process PID run for SECONDS of real time, then stops it again. A slice of its
# own length, not the moment between two signals: on an idle machine that moment is too short for
# the process to take a step, on a loaded one it is as long as the scheduler makes it.
run_slice() {
    kill -CONT "$1" 2>/dev/null || true
    sleep "$2"
    kill -STOP "$1" 2>/dev/null || true
}

