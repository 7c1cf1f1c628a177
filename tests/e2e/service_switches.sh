#!/usr/bin/env bash
# The command line is one known switch or nothing. Anything else is refused, registered (as
# -Service leaves it) or not: why and the usage on standard error, exit code 160, no log, no
# systemctl call, no change to the registry or the units. An executable named like a switch runs
# as without switches.
source "$(dirname "$0")/lib/e2e.bash"
write_settings
LOG="$APP_DIR/vespera.log"

# One row a line, its arguments separated by '|'.
refused=(-Chek "-check|/tmp/x.ini" "--check|--verbose" -v -- "--help|me" - / check -Services
    "-RegServer|-Service" ---check -/check "-check " " -check" "-x|-RegServer" "-check /tmp/x.ini"
    "-Check|-Check")

expect_row() {  # $1: what is registered, $2: the row
    local arguments
    IFS='|' read -r -a arguments <<< "$2"
    expect_refused "$1" "${arguments[@]}"
}

expect_refused() {  # $1: what is registered, then the arguments
    local state=$1 code
    shift
    set +e
    timeout 20 "$APP" "$@" > "$WORK/out" 2> "$WORK/err"
    code=$?
    set -e
    [ "$code" -eq 160 ] || fail "$state: [$*] ended with $code, expected 160"
    head -n 1 "$WORK/err" | grep -q '^Vespera: ' || fail "$state: [$*] did not say why"
    grep -q '^Usage: vespera ' "$WORK/err" || fail "$state: [$*] showed no usage"
    [ ! -s "$WORK/out" ] || fail "$state: [$*] wrote to standard output"
    [ ! -e "$LOG" ] || fail "$state: [$*] wrote a log"
    [ ! -s "$SYSTEMCTL_CALLS" ] || fail "$state: [$*] called systemctl: $(cat "$SYSTEMCTL_CALLS")"
}

tree() { (cd "$WORK" && find registry units -exec stat -c '%n %s' {} + | sort); }

for row in "${refused[@]}"; do expect_row unregistered "$row"; done
expect_refused unregistered ""
expect_refused unregistered "-check" ""

if [ "$(id -u)" -eq 0 ]; then
    "$APP" -Service > /dev/null 2>&1 || fail "-Service ended with $?"
    : > "$SYSTEMCTL_CALLS"
    before=$(tree)
    for row in "${refused[@]}"; do expect_row registered "$row"; done
    expect_refused registered ""
    expect_refused registered "-check" ""
    [ "$(tree)" = "$before" ] || fail "a refused line changed the registry or the units"
    "$APP" -UnregServer > /dev/null 2>&1 || fail "-UnregServer ended with $?"
fi

# Named like a switch, the program takes nothing from its name: unregistered, it ends with 2 and
# says nothing, as without switches.
for name in check h Service RegServer UnregServer -Check; do
    cp "$APP" "$APP_DIR/$name"
    set +e
    (cd "$APP_DIR" && timeout 20 "./$name") > "$WORK/out" 2> "$WORK/err"
    code=$?
    set -e
    [ "$code" -eq 2 ] || fail "the program named $name ended with $code, expected 2"
    [ ! -s "$WORK/out" ] && [ ! -s "$WORK/err" ] || fail "the program named $name ran a switch"
    rm "$APP_DIR/$name"
done

# Every known switch still answers, in each of its spellings.
for switch in -Check /check --check --CHECK; do
    set +e
    "$APP" "$switch" > "$WORK/out" 2> "$WORK/err"
    code=$?
    set -e
    [ "$code" -eq 0 ] || fail "$switch ended with $code"
    grep -q '^Settings file ' "$WORK/out" || fail "$switch did not check"
done
for switch in --help -h -? /? -Help; do
    "$APP" "$switch" > "$WORK/out" 2> "$WORK/err" || fail "$switch ended with $?"
    grep -q '^Usage: vespera ' "$WORK/out" || fail "$switch printed no usage"
done
for switch in --version -Version; do
    "$APP" "$switch" > "$WORK/out" 2> "$WORK/err" || fail "$switch ended with $?"
    grep -q '^Vespera [0-9]' "$WORK/out" || fail "$switch printed no version"
done
echo "PASS"
