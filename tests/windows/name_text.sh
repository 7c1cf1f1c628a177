# Listed names in Shift-JIS under Wine with code page 932, as -Check shows them: folded by the
# code page's own case rules (full-width Latin, Greek, Cyrillic) with every trail byte kept, no
# trail byte 0x5C taken for a directory, and the length counted in characters, not bytes.
# (Programs with such names cannot be started here: without the Japanese locale installed, Wine
# cannot map their file names; the probe compares the same keys that -Check shows.)
source "$(dirname "$0")/wine_prefix.bash"

sjis() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }
run_check() {
    status=0
    wine_run "$EXE" -Check > "$TEST_ROOT/out.txt" || status=$?
    tr -d '\r' < "$TEST_ROOT/out.txt" > "$TEST_ROOT/out"
}

# 表示 and ソフト begin with a character whose trail byte is 0x5C; 16 katakana are 32 bytes.
long_name=バックアップジョブノヨルノショリ.exe
write_ini "ProcName00=$(sjis 表示.exe)" "ProcName01=$(sjis ソフト.EXE)" "ProcName02=$(sjis "$long_name")" \
    "ProcName03=$(sjis バックアップ.EXE)" "ProcName04=$(sjis ＢＡＣＫＵＰ.EXE)" \
    "ProcName05=$(sjis АРХИВ.EXE)" "ProcName06=$(sjis ΑΡΧΕΙΟ.EXE)"
run_check
[ "$status" = 0 ] || fail "-Check of Shift-JIS names ended with $status: $(cat -A "$TEST_ROOT/out")"
for line in "  ProcName00=[$(sjis 表示.exe)]" "  ProcName01=[$(sjis ソフト.exe)]" \
    "  ProcName02=[$(sjis "$long_name")]" "  ProcName03=[$(sjis バックアップ.exe)]" \
    "  ProcName04=[$(sjis ｂａｃｋｕｐ.exe)]" "  ProcName05=[$(sjis архив.exe)]" \
    "  ProcName06=[$(sjis αρχειο.exe)]" 'Problems:' '  none'; do
    LC_ALL=C grep -qaxF -- "$line" "$TEST_ROOT/out" \
        || fail "-Check of Shift-JIS names: no line '$line': $(cat -A "$TEST_ROOT/out")"
done

# 32 characters: named, with the 31 that are read, each whole.
write_ini "ProcName00=$(sjis ソソソソソソソソソソソソソソソソソソソソソソソソソソソソソソソソ)"
run_check
[ "$status" = 1 ] || fail "-Check of a long name ended with $status"
expected="  ProcName00 is longer than 31 characters: only \"$(sjis ソソソソソソソソソソソソソソソソソソソソソソソソソソソソソソソ)\" is read (line 2)"
LC_ALL=C grep -qaxF -- "$expected" "$TEST_ROOT/out" \
    || fail "-Check of a long name: $(cat -A "$TEST_ROOT/out")"

echo "name_text: ok"
