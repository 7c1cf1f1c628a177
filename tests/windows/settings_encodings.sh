# The settings file as Windows editors save it, read by -Check under Wine with the Japanese ANSI
# code page: UTF-16 (Notepad's "Unicode", little and big endian), UTF-8 with and without its mark
# (Notepad's default), Shift-JIS; and line ends of CR alone. Each is read as written: the
# Japanese program name and weekdays reach the settings in code page 932.
source "$(dirname "$0")/wine_prefix.bash"

sjis() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }
INI_TEXT='[Settings]
ShutdownTime=2200
ShutdownDays=月-金
ProcName00=さくら.exe'

# Writes the settings in the named form to the ini file.
write_form() {
    case $1 in
        utf16le) { printf '\xFF\xFE'; printf '%s\r\n' "$INI_TEXT" | iconv -f UTF-8 -t UTF-16LE; } ;;
        utf16be) { printf '\xFE\xFF'; printf '%s\r\n' "$INI_TEXT" | iconv -f UTF-8 -t UTF-16BE; } ;;
        utf8mark) { printf '\xEF\xBB\xBF'; printf '%s\r\n' "$INI_TEXT"; } ;;
        utf8) printf '%s\r\n' "$INI_TEXT" ;;
        sjis) printf '%s\r\n' "$INI_TEXT" | iconv -f UTF-8 -t CP932 ;;
        cr) printf '%s\n' "$INI_TEXT" | iconv -f UTF-8 -t CP932 | tr '\n' '\r' ;;
    esac > "$INI_FILE"
}

for form in utf16le utf16be utf8mark utf8 sjis cr; do
    write_form "$form"
    status=0
    wine_run "$EXE" -Check > "$TEST_ROOT/out.txt" || status=$?
    tr -d '\r' < "$TEST_ROOT/out.txt" > "$TEST_ROOT/out"
    [ "$status" = 0 ] || fail "$form: -Check ended with $status: $(iconv -f CP932 -t UTF-8 -c "$TEST_ROOT/out")"
    for line in "  ShutdownTime=2200$(sjis '～')2203" "  ShutdownDays=[$(sjis '月-金')]" \
        "  ProcName00=[$(sjis 'さくら.exe')]" '  none'; do
        LC_ALL=C grep -qaxF -- "$line" "$TEST_ROOT/out" \
            || fail "$form: no line '$(printf '%s' "$line" | iconv -f CP932 -t UTF-8 -c)': $(iconv -f CP932 -t UTF-8 -c "$TEST_ROOT/out")"
    done
done

# A name that can never match holds the service, and -Check says so in one line.
printf '[Settings]\r\nProcName00=backup.exe ; nightly\r\n' > "$INI_FILE"
status=0
wine_run "$EXE" -Check > "$TEST_ROOT/out.txt" || status=$?
tr -d '\r' < "$TEST_ROOT/out.txt" > "$TEST_ROOT/out"
[ "$status" = 1 ] || fail "comment: -Check ended with $status"
LC_ALL=C grep -qa '^Hold: no power off until the settings file is mended' "$TEST_ROOT/out" \
    || fail "comment: no hold line: $(cat "$TEST_ROOT/out")"
echo "settings encodings: ok"
