#!/usr/bin/env bash
# --help explains the rehearsal; bad arguments are refused; SIGTERM and SIGINT end a run through
# the scheduler's normal tear-down.
source "$(dirname "$0")/lib/e2e.bash"

"$REHEARSE" --help > "$WORK/help" || fail "--help failed"
for word in --start --speed --steps --ini SIGTERM; do
    grep -q -F -- "$word" "$WORK/help" || fail "--help does not explain $word"
done
for bad in "--speed 0" "--speed 6001" "--steps x" "--start 2026-13-01" "--frobnicate"; do
    # shellcheck disable=SC2086
    if "$REHEARSE" $bad > /dev/null 2> "$WORK/bad"; then fail "accepted $bad"; fi
    grep -q -F 'Usage:' "$WORK/bad" || fail "no usage after $bad"
done

printf '[Settings]\nShutdownTrigger=1\nShutdownTime=1200\nShutdownDay=31\n' > "$WORK/vespera.ini"
for signal in TERM INT; do
    "$REHEARSE" --ini "$WORK/vespera.ini" --start "2026-12-22 10:00" --speed 60 \
        > "$WORK/out" 2> "$WORK/err" &
    pid=$!
    # Wait until the loop runs (its first step comes a second in), then stop it.
    for _ in $(seq 100); do grep -q -F 'Mode=[-1→1]' "$WORK/out" && break; sleep 0.05; done
    grep -q -F 'Mode=[-1→1]' "$WORK/out" || fail "no first step"
    kill -"$signal" "$pid"
    wait "$pid" || fail "SIG$signal: exit status $?"
    expect_clean_end
done
expect_no_power_call
echo "ok"
