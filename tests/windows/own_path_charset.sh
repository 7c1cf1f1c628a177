# The executable's own path in the ANSI code page. Copied into folders whose names hold a
# character outside it (Hangul, kanji, Cyrillic, a Latin letter that best fit would turn into its
# plain letter, a character beyond the Basic Multilingual Plane), every switch and the plain start
# exit with ERROR_NO_UNICODE_TRANSLATION (1113) and the message on standard error, and write
# nothing: no log, no service entry. In folders whose names the code page holds the settings file
# beside the executable is read. The best-fit folder "cafe" holds a settings file of its own: the
# narrow call would have read it.
# This machine's Wine in code page 932 (LC_ALL=ja_JP.UTF-8, a locale not installed here) has only
# ASCII for the Unix side's file names, so no folder outside ASCII can be made there at all: the
# session runs in code page 1252 with UTF-8 names (LANG=ja_JP.UTF-8, LC_CTYPE=C.UTF-8). Its texts
# are then Japanese rows in 1252, '?' but for their ASCII words.
export VESPERA_WINE_LOCALE="LANG=ja_JP.UTF-8 LC_CTYPE=C.UTF-8"
source "$(dirname "$0")/wine_prefix.bash"
cp "$VESPERA_WINDOWS_BUILD_DIR/wide_path.exe" "$TEST_ROOT/"

# The Unix side's names reach Wine through its own charset: the folders are made from inside.
# Makes the folder at the Windows path $1 (UTF-8) with a copy of the executable and of its
# settings file.
make_at() {
    printf '%s' "$1" > "$WINEPREFIX/drive_c/path.txt"
    wine_run "$TEST_ROOT/wide_path.exe" make 'C:\path.txt' "$EXE" 'C:\vespera\vespera.ini' \
        || fail "cannot make $1: $(tail -n 2 "$TEST_ROOT/wine-stderr.txt")"
}

# Runs the executable at the Windows path $1 (UTF-8) with the arguments after it; standard output
# to out.txt, standard error to err.txt; prints its whole exit code.
run_at() {
    local path=$1
    shift
    printf '%s' "$path" > "$WINEPREFIX/drive_c/path.txt"
    # Standard error whole (wine_run would keep it): Wine's own notes land there too.
    wine "$TEST_ROOT/wide_path.exe" run 'C:\path.txt' "$@" > "$TEST_ROOT/out.txt" \
        2> "$TEST_ROOT/err.txt" || true
    tr -d '\r' < "$TEST_ROOT/err.txt" | sed -n 's/^wide_path: exit //p' | tail -n 1
}
SERVICE_KEY='HKLM\SYSTEM\CurrentControlSet\Services\Vespera'

mkdir -p "$WINEPREFIX/drive_c/cafe"
printf '[Settings]\r\nShutdownTime=0101\r\n' > "$WINEPREFIX/drive_c/cafe/vespera.ini"

write_ini ShutdownTime=2317  # copied beside each executable
# folder name (UTF-8) and whether code page 932 holds it
rows=("한국 out" "日本 out" "Привет out" "cafē out" "😀 out" "dir한 out" "café in" "Ærø in"
    "año_ß in" "plain in")
for row in "${rows[@]}"; do
    name=${row% *} holds=${row##* }
    make_at "C:\\$name"
    exe="C:\\$name\\vespera.exe"
    # The expectation comes from the code page itself, not from the row alone.
    if printf '%s' "$name" | iconv -f UTF-8 -t CP1252 >/dev/null 2>&1; then cp=in; else cp=out; fi
    [ "$cp" = "$holds" ] || fail "row $name: code page 1252 says $cp, the row says $holds"
    if [ "$holds" = in ]; then
        status=$(run_at "$exe" -Check)
        [ "$status" = 0 ] || [ "$status" = 1 ] || fail "$name: -Check ended with '$status'"
        LC_ALL=C grep -qa 'ShutdownTime=2317' "$TEST_ROOT/out.txt" \
            || fail "$name: -Check did not read the settings beside it: $(cat "$TEST_ROOT/out.txt")"
        continue
    fi
    for switch in -Check -Service -RegServer ""; do
        status=$(run_at "$exe" $switch)
        [ "$status" = 1113 ] || fail "$name: '$switch' ended with $status, not 1113"
        LC_ALL=C grep -qaP "^Vespera: [^\r\n]* ANSI " "$TEST_ROOT/err.txt" \
            || fail "$name: '$switch' gave no message: $(cat -A "$TEST_ROOT/err.txt")"
        [ ! -s "$TEST_ROOT/out.txt" ] || fail "$name: '$switch' wrote: $(cat "$TEST_ROOT/out.txt")"
        find "$WINEPREFIX/drive_c" -name vespera.log | grep -q . \
            && fail "$name: '$switch' wrote a log: $(find "$WINEPREFIX/drive_c" -name vespera.log)"
        [ ! -e "$WINEPREFIX/drive_c/cafe/vespera.log" ] || fail "$name: the best-fit folder's log"
        reg_key_exists "$SERVICE_KEY" && fail "$name: '$switch' made a service entry"
    done
done
echo "own path charset: ok"
