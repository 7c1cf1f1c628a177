# vespera-rehearse.exe under Wine sees a program by the names its command line gives: the base
# name of argv[0], and of the first argument not beginning with '-' (the script an interpreter
# runs), as on Linux. The program is start_as.exe started again under a command line of the
# test's choosing, so that neither name is its image's. Where the system does not give a
# process's command line (Windows before 8.1, and Wine 8, which refuses the information class),
# only the image names a program, silently: then only that and the fallback are shown here.
source "$(dirname "$0")/wine_prefix.bash"
[ -f "$APP_DIR/vespera-rehearse.exe" ] || fail "no vespera-rehearse.exe in the build"
cp "$VESPERA_WINDOWS_BUILD_DIR/start_as.exe" "$APP_DIR/"

command_line='C:\Tools\Borg-Agent.exe -x "C:\night jobs\Nightly.py" run'
wine_run 'C:\vespera\start_as.exe' --start "$command_line" </dev/null >/dev/null \
    || fail "start_as.exe could not start its second process"

# name listed, and what the step at the start of the window logs for it
cases=(
    "-x|All process stopped!"
    "run|All process stopped!"
    "start_as.exe|[start_as.exe] Under execute!"
)
if wine_run 'C:\vespera\start_as.exe' --gives-command-line </dev/null >/dev/null; then
    cases+=("borg-agent.exe|[borg-agent.exe] Under execute!"
            "nightly.py|[nightly.py] Under execute!")
else
    echo "note: this Wine gives no command lines; only the image names a program"
    cases+=("borg-agent.exe|All process stopped!" "nightly.py|All process stopped!")
fi
for case in "${cases[@]}"; do
    name=${case%%|*} expected=${case#*|}
    write_ini ShutdownTrigger=1 ShutdownKind=2 ShutdownTime=2300 ShudownRange=3 StartTime=800 \
        "ProcName00=$name"
    wine 'C:\vespera\vespera-rehearse.exe' --ini 'C:\vespera\vespera.ini' \
        --start "2026-12-22 22:58" --speed 600 --steps 3 > "$TEST_ROOT/out" 2> "$TEST_ROOT/err" \
        || fail "the rehearsal for $name failed: $(cat "$TEST_ROOT/err")"
    LC_ALL=C grep -aF -- "--- $expected" "$TEST_ROOT/out" >/dev/null \
        || fail "listed $name: no \"$expected\" line in:" \
                "$(LC_ALL=C grep -aF 'process' "$TEST_ROOT/out")"
    ! LC_ALL=C grep -aF -- "-ERR-" "$TEST_ROOT/out" || fail "listed $name: an error line"
done
echo "process_names: ok"
