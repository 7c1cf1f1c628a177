#!/usr/bin/env bash
# --help explains the rehearsal; bad arguments are refused; SIGTERM and SIGINT end a run through
# the scheduler's normal tear-down.
source "$(dirname "$0")/rehearse_lib.bash"

"$rehearse" --help > "$scratch/help" || fail "--help failed"
for word in --start --speed --steps --ini SIGTERM; do
    grep -q -F -- "$word" "$scratch/help" || fail "--help does not explain $word"
done
for bad in "--speed 0" "--speed 6001" "--steps x" "--start 2026-13-01" "--frobnicate"; do
    # shellcheck disable=SC2086
    if "$rehearse" $bad > /dev/null 2> "$scratch/bad"; then fail "accepted $bad"; fi
    grep -q -F 'Usage:' "$scratch/bad" || fail "no usage after $bad"
done

printf '[Settings]\nShutdownTrigger=1\nShutdownTime=1200\nShutdownDay=31\n' > "$scratch/vespera.ini"
for signal in TERM INT; do
    "$rehearse" --ini "$scratch/vespera.ini" --start "2026-12-22 10:00" --speed 60 \
        > "$scratch/out" 2> "$scratch/err" &
    pid=$!
    # Wait until the loop runs (its first step comes a second in), then stop it.
    for _ in $(seq 100); do grep -q -F 'Mode=[-1→1]' "$scratch/out" && break; sleep 0.05; done
    grep -q -F 'Mode=[-1→1]' "$scratch/out" || fail "no first step"
    kill -"$signal" "$pid"
    wait "$pid" || fail "SIG$signal: exit status $?"
    expect_clean_end
done
expect_no_power_call
echo "ok"
