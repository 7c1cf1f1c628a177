# The command line under Wine, as GetCommandLineA hands it over: one known switch or nothing.
# Anything else is refused, registered or not: why and the usage on standard error, exit code 160
# and nothing started (no log). A program named like a switch runs as without switches (here,
# never registered: 2, and nothing said). The known switches answer in each of their spellings.
source "$(dirname "$0")/wine_prefix.bash"
write_ini Logging=2 ShutdownDay=31

# One row a line, its arguments separated by '|'.
refused=(-Chek "-check|C:\\x.ini" "-check C:\\x.ini" "--check|--verbose" -v -- "--help|me" - /
    check -Services "-RegServer|-Service" ---check -/check "-check " "-x|-RegServer" "-Check|")

expect_refused() {  # $1: what is registered, $2: the row
    local state=$1 arguments status=0
    IFS='|' read -r -a arguments <<< "$2"
    [[ $2 == *"|" ]] && arguments+=("")
    timeout 60 env LC_ALL=ja_JP.UTF-8 wine "$EXE" "${arguments[@]}" \
        > "$TEST_ROOT/out.txt" 2> "$TEST_ROOT/err.txt" || status=$?
    [ "$status" = 160 ] || fail "$state: [$2] ended with $status, expected 160"
    grep -q '^Vespera: ' "$TEST_ROOT/err.txt" || fail "$state: [$2] did not say why"
    grep -q '^Usage: vespera ' "$TEST_ROOT/err.txt" || fail "$state: [$2] showed no usage"
    [ ! -s "$TEST_ROOT/out.txt" ] || fail "$state: [$2] wrote: $(cat "$TEST_ROOT/out.txt")"
    [ ! -e "$LOG_FILE" ] || fail "$state: [$2] wrote a log"
}

for name in check h Service RegServer; do
    cp "$APP_DIR/vespera.exe" "$APP_DIR/$name.exe"
    status=0
    timeout 60 env LC_ALL=ja_JP.UTF-8 wine "C:\\vespera\\$name.exe" \
        > "$TEST_ROOT/out.txt" 2> "$TEST_ROOT/err.txt" || status=$?
    [ "$status" = 2 ] || fail "the program named $name ended with $status, expected 2"
    [ ! -s "$TEST_ROOT/out.txt" ] || fail "the program named $name wrote to standard output"
    rm "$APP_DIR/$name.exe"
done

for row in "${refused[@]}"; do expect_refused unregistered "$row"; done
status=0; wine_run "$EXE" -RegServer || status=$?
[ "$status" = 0 ] || fail "-RegServer ended with $status"
for row in "${refused[@]}"; do expect_refused registered "$row"; done

for switch in -h /? --help -Help; do
    status=0; wine_run "$EXE" "$switch" > "$TEST_ROOT/out.txt" || status=$?
    [ "$status" = 0 ] || fail "$switch ended with $status"
    grep -q '^Usage: vespera ' "$TEST_ROOT/out.txt" || fail "$switch printed no usage"
done
for switch in --version -VERSION; do
    status=0; wine_run "$EXE" "$switch" > "$TEST_ROOT/out.txt" || status=$?
    [ "$status" = 0 ] || fail "$switch ended with $status"
    grep -q '^Vespera [0-9]' "$TEST_ROOT/out.txt" || fail "$switch printed no version"
done
for switch in -Check /check --CHECK; do
    status=0; wine_run "$EXE" "$switch" > "$TEST_ROOT/out.txt" || status=$?
    [ "$status" = 0 ] || [ "$status" = 1 ] || fail "$switch ended with $status"
    grep -q '^Settings file ' "$TEST_ROOT/out.txt" || fail "$switch did not check"
done
wine_run "$EXE" -UnregServer || fail "-UnregServer ended with $?"
echo "switches: ok"
