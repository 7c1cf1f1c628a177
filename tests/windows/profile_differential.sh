# The settings reader against the system's own GetPrivateProfileStringA and GetPrivateProfileIntA
# under Wine, with the Japanese ANSI code page: a thousand generated files (random sections, keys,
# values, encodings, line ends and stray bytes), compared value by value; only the differences
# the reader is built to make may show. The seed is fixed and printed, so a failure replays:
# VESPERA_PROFILE_SEED=N bash tests/windows/profile_differential.sh
# windows tests: alone (a thousand files through two readers: beside five other Wine tests on a
# loaded machine its run once ended with no output at all; by itself it never has)
source "$(dirname "$0")/wine_prefix.bash"

seed=${VESPERA_PROFILE_SEED:-20261224}
files=${VESPERA_PROFILE_FILES:-1000}
cp "$VESPERA_WINDOWS_BUILD_DIR/profile_differential.exe" "$TEST_ROOT/"
mkdir -p "$WINEPREFIX/drive_c/generated"
status=0
wine_run "$TEST_ROOT/profile_differential.exe" 'C:\generated' "$seed" "$files" \
    > "$TEST_ROOT/out.txt" || status=$?
tr -d '\r' < "$TEST_ROOT/out.txt" | iconv -f CP932 -t UTF-8 -c > "$TEST_ROOT/out"
cat "$TEST_ROOT/out"
[ "$status" = 0 ] || fail "the readers differ (seed $seed): $(tail -n 1 "$TEST_ROOT/out")"
grep -q "^PASS: $files files" "$TEST_ROOT/out" || fail "no verdict: $(cat "$TEST_ROOT/out")"
echo "profile differential: ok"
