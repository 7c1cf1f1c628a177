# The metrics file under Wine: the service's direct run writes it at its start, the rehearsal's
# --metrics after its steps, both in the Prometheus text format with LF line ends (no CR LF, as
# the exporters read it), through a new file moved over the old one, with nothing left beside it;
# the rehearsal's file holds the same figures as the Linux rehearsal's of the same night; -Check
# names a MetricsFile whose directory does not exist.
source "$(dirname "$0")/wine_prefix.bash"

run_exe() {
    status=0
    wine_run "$@" > "$TEST_ROOT/out.txt" || status=$?
    tr -d '\r' < "$TEST_ROOT/out.txt" > "$TEST_ROOT/out"
}
has_line() { LC_ALL=C grep -qaxF -- "$1" "$TEST_ROOT/out"; }
METRICS_DIR=$WINEPREFIX/drive_c/metrics
mkdir -p "$METRICS_DIR"

# The file as an exporter reads it: LF lines only, every family announced, the version's series.
check_text() {
    local file=$1 what=$2
    [ -s "$file" ] || fail "$what: no metrics file"
    LC_ALL=C grep -qa $'\r' "$file" && fail "$what: a CR in the metrics file"
    grep -qx 'vespera_build_info{version="[0-9.]*"} 1' "$file" || fail "$what: no build info"
    [ "$(grep -c '^# TYPE vespera_' "$file")" -ge 10 ] || fail "$what: families missing"
    if command -v promtool > /dev/null; then
        promtool check metrics < "$file" > "$TEST_ROOT/promtool" 2>&1 \
            || fail "$what: promtool: $(cat "$TEST_ROOT/promtool")"
    fi
    [ "$(ls -A "$(dirname "$file")")" = "$(basename "$file")" ] \
        || fail "$what: files left beside it: $(ls -A "$(dirname "$file")")"
}

# -Check: the directory is missing, then there.
write_ini 'MetricsFile=C:\nowhere\vespera.prom'
run_exe "$EXE" -Check
has_line "  MetricsFile's directory C:\\nowhere does not exist: no metrics file is written until it does (line 2)" \
    || fail "-Check of a missing directory: $(cat "$TEST_ROOT/out")"
write_ini 'MetricsFile=C:\metrics\vespera.prom'
run_exe "$EXE" -Check
[ "$status" = 0 ] || fail "-Check of a sound MetricsFile ended with $status: $(cat "$TEST_ROOT/out")"
has_line '  MetricsFile=[C:\metrics\vespera.prom]' || fail "-Check: no MetricsFile line"

# The service's direct run writes its figures at once, before its first step.
write_ini Logging=2 ShutdownDay=31 ShutdownTime=300 'MetricsFile=C:\metrics\vespera.prom'
run_exe "$EXE" -RegServer
[ "$status" = 0 ] || fail "-RegServer ended with $status"
wine_run "$EXE" > "$TEST_ROOT/run.txt" &
runner=$!
wait_log "Message Loop --- Start" 30
for ((i = 0; i < 40; i++)); do [ -s "$METRICS_DIR/vespera.prom" ] && break; sleep 0.25; done
check_text "$METRICS_DIR/vespera.prom" "the direct run"
grep -qx 'vespera_mode{mode="standby"} 1' "$METRICS_DIR/vespera.prom" \
    || fail "the direct run: not in standby: $(cat "$METRICS_DIR/vespera.prom")"
wineserver -k
wait "$runner" 2>/dev/null || true
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1
rm -f "$METRICS_DIR/vespera.prom"

# The rehearsal of a night with its shutdown, written over and over.
night=(ShutdownTrigger=1 ShutdownKind=4 ShutdownTime=2300 ShudownRange=3 StartTime=800)
write_ini "${night[@]}"
args=(--start "2026-12-22 22:50" --speed 600 --steps 24)
status=0
wine 'C:\vespera\vespera-rehearse.exe' --ini 'C:\vespera\vespera.ini' "${args[@]}" \
    --metrics 'C:\metrics\vespera.prom' > "$TEST_ROOT/rehearsal" 2> "$TEST_ROOT/err" || status=$?
[ "$status" = 0 ] || fail "the rehearsal ended with $status: $(cat "$TEST_ROOT/err")"
check_text "$METRICS_DIR/vespera.prom" "the rehearsal"
grep -qx 'vespera_shutdown_requests_total 1' "$METRICS_DIR/vespera.prom" \
    || fail "the rehearsal: no request counted: $(cat "$METRICS_DIR/vespera.prom")"
grep -qx 'vespera_last_shutdown_request_kind{kind="force_poweroff"} 1' "$METRICS_DIR/vespera.prom" \
    || fail "the rehearsal: not the forced power off"

# The same night on Linux writes the same figures; only the step's own duration may differ, and
# the last request's time by a second: within a step the rehearsal time moves on by the real time
# the step takes, which a loaded machine may stretch across a second's edge.
figures() {
    grep -v '^vespera_last_step_duration_seconds \|^vespera_last_shutdown_request_timestamp' "$1"
}
request_time() { sed -n 's/^vespera_last_shutdown_request_timestamp_seconds //p' "$1"; }
linux_build=${VESPERA_LINUX_BUILD_DIR:-$VESPERA_SOURCE_DIR/build/release}
if [ -x "$linux_build/vespera-rehearse" ]; then
    (
        VESPERA_BUILD_DIR=$linux_build
        source "$VESPERA_SOURCE_DIR/tests/e2e/lib/e2e.bash"
        printf '[Settings]\n' > "$WORK/vespera.ini"
        printf '%s\n' "${night[@]}" >> "$WORK/vespera.ini"
        rehearse --ini "$WORK/vespera.ini" "${args[@]}" --metrics "$WORK/vespera.prom"
        expect_no_power_call
        cp "$WORK/vespera.prom" "$TEST_ROOT/linux.prom"
    ) || fail "the Linux rehearsal failed"
    diff <(figures "$METRICS_DIR/vespera.prom") <(figures "$TEST_ROOT/linux.prom") \
        || fail "the figures differ from the Linux rehearsal's"
    windows_time=$(request_time "$METRICS_DIR/vespera.prom")
    linux_time=$(request_time "$TEST_ROOT/linux.prom")
    [ -n "$windows_time" ] && [ -n "$linux_time" ] \
        && [ $(( windows_time - linux_time )) -ge -1 ] && [ $(( windows_time - linux_time )) -le 1 ] \
        || fail "the last request at $windows_time under Wine, at $linux_time on Linux"
else
    echo "SKIP: no Linux rehearsal at $linux_build: the figures were not compared"
    exit 77  # a skip to scripts/test.d/50-windows, not a pass
fi
echo "metrics file: ok"
