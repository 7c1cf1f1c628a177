# Shared by the rehearsal's end-to-end tests (sourced, not a test of its own).
# Gives a scratch directory, a recording systemctl stand-in first on PATH, and helpers to run
# vespera-rehearse and to read its output.
set -euo pipefail

: "${VESPERA_BUILD_DIR:?}"
rehearse="$VESPERA_BUILD_DIR/vespera-rehearse"
[ -x "$rehearse" ] || { echo "no $rehearse"; exit 1; }

scratch=$(mktemp -d)
cleanup_hooks=()
cleanup() {
    for hook in "${cleanup_hooks[@]}"; do eval "$hook" || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT

# Whatever happens, nothing here reaches the real power switch: any systemctl call is recorded.
mkdir -p "$scratch/bin"
cat > "$scratch/bin/systemctl" <<STANDIN
#!/bin/sh
echo "\$*" >> "$scratch/systemctl.calls"
exit 0
STANDIN
chmod +x "$scratch/bin/systemctl"
export PATH="$scratch/bin:$PATH"

fail() { echo "FAIL: $*"; echo "--- stdout"; cat "$scratch/out" 2>/dev/null || true
         echo "--- stderr"; cat "$scratch/err" 2>/dev/null || true; exit 1; }

# rehearse ARGS...: runs the rehearsal, its log in $scratch/out, its notes in $scratch/err.
# A test may put a command in front of it in rehearse_prefix.
rehearse_prefix=()
rehearse() {
    timeout 60 "${rehearse_prefix[@]}" "$rehearse" "$@" > "$scratch/out" 2> "$scratch/err" \
        || fail "exit status $? for: $*"
}

# The HHMM of the first log line holding TEXT, or nothing.
time_of() {
    grep -F -- "$1" "$scratch/out" | head -n 1 | awk '{ split($2, t, ":"); print t[1] t[2] }'
}

# The number of log lines holding TEXT.
count_of() { grep -c -F -- "$1" "$scratch/out" || true; }

expect_between() {  # NAME HHMM FROM TO: FROM <= HHMM <= TO, on one day's clock
    [ -n "$2" ] || fail "$1: no such line"
    [ "$((10#$2))" -ge "$((10#$3))" ] && [ "$((10#$2))" -le "$((10#$4))" ] \
        || fail "$1 at $2, not between $3 and $4"
}

expect_no_power_call() {
    [ ! -e "$scratch/systemctl.calls" ] || fail "systemctl was called: $(cat "$scratch/systemctl.calls")"
}

expect_clean_end() {
    [ "$(tail -n 2 "$scratch/out" | grep -c -E 'Message Loop --- End|Vespera --- Terminate')" -eq 2 ] \
        || fail "the run did not end through its tear-down"
}
