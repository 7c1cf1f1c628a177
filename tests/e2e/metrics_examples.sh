#!/usr/bin/env bash
# The example alerting rules and the Grafana dashboard in packaging/: promtool loads the rules,
# the dashboard is valid JSON, and every metric that either names is one the service writes (the
# families of a metrics file that the rehearsal wrote with the service's own writer).
source "$(dirname "$0")/lib/e2e.bash"
command -v promtool > /dev/null || fail "promtool is missing (scripts/packages/service-tests.txt)"

RULES="$VESPERA_SOURCE_DIR/packaging/prometheus/vespera.rules.yml"
DASHBOARD="$VESPERA_SOURCE_DIR/packaging/grafana/vespera.json"
promtool check rules "$RULES" > "$WORK/rules.out" 2>&1 || fail "promtool: $(cat "$WORK/rules.out")"

printf '%s\n' '[Settings]' ShutdownTime=300 > "$WORK/vespera.ini"
rehearse --ini "$WORK/vespera.ini" --start "2026-12-22 12:00" --speed 6000 --steps 2 \
    --metrics "$WORK/vespera.prom"
[ -s "$WORK/vespera.prom" ] || fail "the rehearsal wrote no metrics file"
sed -n 's/^# TYPE \(vespera_[a-z_]*\) .*/\1/p' "$WORK/vespera.prom" | sort > "$WORK/written"
[ "$(wc -l < "$WORK/written")" -ge 10 ] || fail "too few families written: $(cat "$WORK/written")"

python3 - "$DASHBOARD" "$RULES" "$WORK/written" <<'PY' || fail "the examples name what is not written"
import json, re, sys
written = set(open(sys.argv[3]).read().split())
dashboard = json.load(open(sys.argv[1]))
exprs = []
def walk(node):
    if isinstance(node, dict):
        for key, value in node.items():
            if key == "expr":
                exprs.append(value)
            walk(value)
    elif isinstance(node, list):
        for value in node:
            walk(value)
walk(dashboard)
assert exprs, "the dashboard has no queries"
rules = [line.split("expr:", 1)[1] for line in open(sys.argv[2]) if "expr:" in line]
assert rules, "the rules have no expressions"
for expr in exprs + rules:
    names = set(re.findall(r"\bvespera_[a-z_]+\b", expr))
    assert names, "a query that names no metric of the service: " + expr
    unknown = names - written
    assert not unknown, "not written: %s in %s" % (sorted(unknown), expr)
PY
echo "PASS"
