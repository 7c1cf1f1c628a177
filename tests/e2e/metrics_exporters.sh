#!/usr/bin/env bash
# The metrics file read by the real exporters: a rehearsal steps through standby, an extension
# held by a listed program, and a shutdown, writing its figures into a textfile directory that
# Debian's prometheus-node-exporter serves on loopback. The scraped series follow the steps,
# promtool finds nothing to complain of in the file or the scrape, and a real Prometheus that
# scrapes the exporter every second (with the example rules loaded) answers a query for the
# mode series over its HTTP API. Every daemon is the test's own, on ports of its own, and ends
# with it.
source "$(dirname "$0")/lib/e2e.bash"

for tool in prometheus-node-exporter prometheus promtool curl; do
    command -v "$tool" > /dev/null || fail "$tool is missing (scripts/packages/service-tests.txt)"
done

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Waits up to $1 seconds for the command after it to succeed.
wait_until() {
    local seconds=$1 i
    shift
    for ((i = 0; i < seconds * 10; i++)); do
        if "$@" > /dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    return 1
}

TEXTFILES="$WORK/textfile"
PROM_FILE="$TEXTFILES/vespera.prom"
mkdir -p "$TEXTFILES"

# ---- The exporter, on the directory the rehearsal writes to ----
EXPORTER_PORT=$(free_port)
EXPORTER="http://127.0.0.1:$EXPORTER_PORT/metrics"
prometheus-node-exporter --collector.disable-defaults --collector.textfile \
    --collector.textfile.directory="$TEXTFILES" --web.listen-address="127.0.0.1:$EXPORTER_PORT" \
    > "$WORK/exporter.log" 2>&1 &
BACKGROUND_PIDS+=($!)
wait_until 15 curl -sf "$EXPORTER" || fail "node exporter did not answer: $(cat "$WORK/exporter.log")"

# ---- A program that holds the machine in use until the test ends it ----
cp "$(command -v sleep)" "$WORK/bin/vsp-metrics-hold"
"$WORK/bin/vsp-metrics-hold" 300 &
HOLDER=$!
BACKGROUND_PIDS+=("$HOLDER")

# Window at 22:05 for 3 minutes; a look at every step; two minutes without use before the shutdown.
printf '%s\n' '[Settings]' Logging=2 ShutdownDay=0 ShutdownTime=2205 ShudownRange=3 ShutdownKind=2 \
    ShutdownTrigger=1 CheckCycle=1 WaitTime=2 ProcName00=vsp-metrics-hold > "$WORK/vespera.ini"
timeout 120 "$REHEARSE" --ini "$WORK/vespera.ini" --start "2026-12-22 22:00" --speed 60 \
    --steps 40 --metrics "$PROM_FILE" > "$WORK/out" 2> "$WORK/err" &
REHEARSAL=$!
BACKGROUND_PIDS+=("$REHEARSAL")

# ---- Scrapes: the current mode and the counters, one line a scrape ----
SCRAPES="$WORK/scrapes"
scrape() {
    curl -sf "$EXPORTER" > "$WORK/scrape" || return 1
    python3 - "$WORK/scrape" >> "$SCRAPES" <<'PY'
import re, sys
values = {}
for line in open(sys.argv[1]):
    m = re.match(r'^(vespera_\w+|node_textfile_scrape_error)(\{[^}]*\})? (\S+)$', line.strip())
    if m:
        values[m.group(1) + (m.group(2) or "")] = float(m.group(3))
modes = [k for k, v in values.items() if k.startswith("vespera_mode{") and v == 1]
if modes:
    mode = re.search(r'mode="(\w+)"', modes[0]).group(1)
    print(mode,
          int(values.get('vespera_postponements_total{cause="program"}', -1)),
          int(values.get("vespera_shutdown_requests_total", -1)),
          int(values.get('vespera_last_shutdown_request_kind{kind="poweroff"}', -1)),
          int(values.get("vespera_idle_seconds", -1)),
          int(values.get("node_textfile_scrape_error", -1)))
PY
}
# The current mode of the last scrape.
last_mode() { tail -n 1 "$SCRAPES" 2> /dev/null | cut -d' ' -f1; }
scrape_until() {  # SECONDS MODE: scrapes until the exporter shows MODE
    local seconds=$1 mode=$2 i
    for ((i = 0; i < seconds * 10; i++)); do
        scrape || true
        [ "$(last_mode)" = "$mode" ] && return 0
        sleep 0.1
    done
    return 1
}

scrape_until 20 standby || fail "no standby scraped; scrapes: $(cat "$SCRAPES" 2>&1)"
scrape_until 20 extend || fail "no extension scraped; scrapes: $(cat "$SCRAPES")"
kill "$HOLDER"
scrape_until 30 hold || fail "no shutdown's hold scraped; scrapes: $(cat "$SCRAPES")"
promtool check metrics < "$PROM_FILE" > "$WORK/promtool.file" 2>&1 \
    || fail "promtool on the file: $(cat "$WORK/promtool.file")"
grep -E '^(# (HELP|TYPE) )?vespera_' "$WORK/scrape" > "$WORK/scrape.vespera"
promtool check metrics < "$WORK/scrape.vespera" > "$WORK/promtool.scrape" 2>&1 \
    || fail "promtool on the scrape: $(cat "$WORK/promtool.scrape")"

# The series follow the steps: standby, then the extension that the program held (counted as a
# program's postponement), then, the program gone, idle time, the power off asked and its hold.
python3 - "$SCRAPES" <<'PY' || fail "the scraped series did not follow the steps: $(cat "$SCRAPES")"
import sys
rows = [line.split() for line in open(sys.argv[1])]
modes = []
for row in rows:
    if not modes or modes[-1] != row[0]:
        modes.append(row[0])
assert modes[0] == "standby" and "extend" in modes and modes[-1] == "hold", modes
assert modes.index("extend") < modes.index("hold"), modes
ext = [r for r in rows if r[0] == "extend"]
assert all(int(r[1]) >= 1 for r in ext), ext          # the program's postponements
assert any(int(r[4]) > 0 for r in ext), ext           # idle minutes once it was gone
assert all(int(r[2]) == 0 for r in rows if r[0] == "standby"), rows
last = rows[-1]
assert int(last[2]) == 1 and int(last[3]) == 1, last  # one power off asked
assert all(int(r[5]) == 0 for r in rows), rows         # the exporter read every file
PY
grep -q 'ShutdownProc(2)!!!' "$WORK/out" || fail "the rehearsal asked for no shutdown"
expect_no_power_call

# ---- A real Prometheus, scraping the exporter every second, with the example rules ----
PROM_PORT=$(free_port)
cat > "$WORK/prometheus.yml" <<YML
global:
  scrape_interval: 1s
  evaluation_interval: 1s
rule_files:
  - $VESPERA_SOURCE_DIR/packaging/prometheus/vespera.rules.yml
scrape_configs:
  - job_name: vespera
    static_configs:
      - targets: ["127.0.0.1:$EXPORTER_PORT"]
YML
prometheus --config.file="$WORK/prometheus.yml" --storage.tsdb.path="$WORK/tsdb" \
    --web.listen-address="127.0.0.1:$PROM_PORT" > "$WORK/prometheus.log" 2>&1 &
BACKGROUND_PIDS+=($!)
API="http://127.0.0.1:$PROM_PORT/api/v1"
mode_answer() {
    curl -sf "$API/query?query=vespera_mode" > "$WORK/query.json" || return 1
    python3 - "$WORK/query.json" <<'PY'
import json, sys
answer = json.load(open(sys.argv[1]))
assert answer["status"] == "success"
series = {r["metric"]["mode"]: r["value"][1] for r in answer["data"]["result"]}
assert set(series) == {"standby", "extend", "shutdown", "hold", "notice"}, series
assert list(series.values()).count("1") == 1, series
PY
}
wait_until 60 mode_answer \
    || fail "Prometheus gave no mode series: $(cat "$WORK/query.json" 2>&1); $(tail -n 5 "$WORK/prometheus.log")"
curl -sf "$API/rules" | python3 -c '
import json, sys
rules = [r["name"] for g in json.load(sys.stdin)["data"]["groups"] for r in g["rules"]]
assert "VesperaSettingsHold" in rules, rules' || fail "Prometheus did not load the example rules"
echo "PASS"
