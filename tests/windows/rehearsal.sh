# vespera-rehearse.exe under Wine rehearses the trigger-1 night of the Linux rehearsal: the same
# step lines, here in Shift-JIS with CR LF; the shutdown request is only noted.
source "$(dirname "$0")/wine_prefix.bash"
[ -f "$APP_DIR/vespera-rehearse.exe" ] || fail "no vespera-rehearse.exe in the build"

night=(ShutdownTrigger=1 ShutdownKind=2 ShutdownTime=2300 ShudownRange=3 StartTime=800)
write_ini "${night[@]}"
args=(--start "2026-12-22 22:50" --speed 600 --steps 24)
status=0
wine 'C:\vespera\vespera-rehearse.exe' --ini 'C:\vespera\vespera.ini' "${args[@]}" \
    > "$TEST_ROOT/out" 2> "$TEST_ROOT/err" || status=$?
[ "$status" = 0 ] || fail "the rehearsal ended with $status: $(cat "$TEST_ROOT/err")"
out=$TEST_ROOT/out

lines=$(wc -l < "$out")
[ "$lines" -gt 24 ] || fail "only $lines lines of log"
[ "$(LC_ALL=C grep -c $'\r$' "$out")" = "$lines" ] || fail "a line does not end in CR LF"
# The arrow of the mode lines is Shift-JIS (0x81 0xA8).
LC_ALL=C grep -qaP 'Mode=\[-1\x81\xa81\]\r$' "$out" || fail "no first mode line -1→1 in Shift-JIS"

# The HHMM of the first line holding the Shift-JIS pattern.
time_of() {
    LC_ALL=C grep -aP -- "$1" "$out" | head -n 1 | awk '{ split($2, t, ":"); print t[1] t[2] }'
}
decided=$(time_of 'Mode=\[1\x81\xa89\]')
[ "$decided" = 2300 ] || fail "the shutdown decision at \"$decided\", not at 2300"
[ "$(LC_ALL=C grep -caF 'ShutdownProc(2)!!!' "$out")" = 1 ] || fail "not one shutdown in the night"
grep -qF 'would ask the system: ExitWindowsEx()' "$TEST_ROOT/err" || fail "no note of the request"
LC_ALL=C tail -n 2 "$out" | tr -d '\r' | grep -qE 'Vespera --- Terminate$' \
    || fail "the run did not end through its tear-down"

# The same night on Linux gives the same step lines, byte for byte once both are UTF-8 with LF:
# stamps, levels, sources, counters, modes and the shutdown step. It runs through the end-to-end
# tests' library, whose recording systemctl keeps every call from the power switch.
steps() { tr -d '\r' | LC_ALL=C grep -aF 'LapTime='; }
linux_build=${VESPERA_LINUX_BUILD_DIR:-$VESPERA_SOURCE_DIR/build/release}
if [ -x "$linux_build/vespera-rehearse" ]; then
    (
        VESPERA_BUILD_DIR=$linux_build
        source "$VESPERA_SOURCE_DIR/tests/e2e/lib/e2e.bash"
        printf '[Settings]\n' > "$WORK/vespera.ini"
        printf '%s\n' "${night[@]}" >> "$WORK/vespera.ini"
        LC_ALL=C.UTF-8 rehearse --ini "$WORK/vespera.ini" "${args[@]}"
        expect_no_power_call
        cp "$WORK/out" "$TEST_ROOT/linux.out"
    ) || fail "the Linux rehearsal failed"
    [ "$(steps < "$TEST_ROOT/linux.out" | wc -l)" -gt 20 ] || fail "too few step lines on Linux"
    diff <(iconv -f CP932 -t UTF-8 "$out" | steps) <(steps < "$TEST_ROOT/linux.out") \
        || fail "the step lines differ from the Linux rehearsal's"
else
    echo "SKIP: no Linux rehearsal at $linux_build: the step lines were not compared"
    exit 77  # a skip to scripts/test.d/50-windows, not a pass
fi
echo "rehearsal: ok"
