# The built executables' resources and imports, read from the files themselves (no Wine needed).
set -euo pipefail
: "${VESPERA_WINDOWS_BUILD_DIR:?the Windows build directory}"
: "${VESPERA_SOURCE_DIR:?the source directory}"
fail() { echo "FAIL: $*" >&2; exit 1; }
exe=$VESPERA_WINDOWS_BUILD_DIR/vespera.exe
prefix=x86_64-w64-mingw32

# Imports: only DLLs of the system; ATL.DLL is loaded at run time, never imported.
for program in "$exe" "$VESPERA_WINDOWS_BUILD_DIR"/vespera-rehearse.exe; do
    [ -f "$program" ] || continue
    imports=$($prefix-objdump -p "$program" | sed -n 's/^\s*DLL Name: //p' \
        | tr 'A-Z' 'a-z' | sort -u)
    for dll in $imports; do
        case $dll in
            advapi32.dll|kernel32.dll|msvcrt.dll|ole32.dll|psapi.dll|user32.dll|ws2_32.dll) ;;
            *) fail "$(basename "$program") imports $dll" ;;
        esac
    done
done
# Winsock's functions are imported by ordinal only.
ws2=$($prefix-objdump -p "$exe" | sed -n '/DLL Name: ws2_32.dll/,/^$/p' | sed '1,2d;/^$/d')
[ -n "$ws2" ] || fail "no Winsock imports"
echo "$ws2" | grep -qv '^\s*8000000000000' && fail "a Winsock function imported by name: $ws2"

# Every resource is Japanese (1041): the dump names the language once, before the first resource.
dump=$($prefix-windres -i "$exe" -O rc)
[ "$(echo "$dump" | grep -c '^LANGUAGE')" = 1 ] || fail "more than one resource language"
grep -qx 'LANGUAGE 17, 1' <<< "$dump" || fail "resources are not LANG_JAPANESE, SUBLANG_DEFAULT"

# The registrar script is REGISTRY 100, byte for byte the source.
script=$(echo "$dump" | sed -n '/^100 "REGISTRY"/,/^END/p' | sed '1,2d;$d' \
    | sed 's/^  "//; s/\\n"$//; s/\\t/\t/g')
[ "$script" = "$(cat "$VESPERA_SOURCE_DIR/resources/vespera.rgs")" ] \
    || fail "REGISTRY 100 differs from vespera.rgs"

# The string table holds rows 100 to 116, the service name among them.
grep -q '^  100, "Vespera"$' <<< "$dump" || fail "string 100 is not the service name"
for row in $(seq 101 116); do
    grep -q "^  $row, L\"" <<< "$dump" || fail "string $row missing or not Japanese"
done

# TYPELIB 1: locale 0, 32-bit target, the help string in code page 932 (half-width katakana
# are single bytes there: ﾀｲﾌﾟ ﾗｲﾌﾞﾗﾘ).
grep -q '^1 "TYPELIB"' <<< "$dump" || fail "no TYPELIB 1"
tlb=$VESPERA_WINDOWS_BUILD_DIR/vespera.tlb
header=$(od -A n -t x4 -N 24 "$tlb" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
[ "$header" = "5446534d 00010002 00000000 00000000 00000000 00000041" ] \
    || fail "type library header (magic, libid index, locale, syskind): $header"
LC_ALL=C grep -qaP 'Vespera 1\.0 \xc0\xb2\xcc\xdf \xd7\xb2\xcc\xde\xd7\xd8' "$tlb" \
    || fail "type library help string not in code page 932"
LC_ALL=C grep -qaP 'VESPERALib' "$tlb" || fail "type library not named VESPERALib"
LC_ALL=C grep -qaP 'Vespera 1\.0 \xc0\xb2\xcc\xdf \xd7\xb2\xcc\xde\xd7\xd8' "$exe" \
    || fail "the executable does not carry the type library"

# The event log's message table: one message, event id 0, whose text is the entry's one string.
table=$(echo "$dump" | sed -n '/^1 11 \/\* RT_MESSAGETABLE \*\//,/^END/p')
[ -n "$table" ] || fail "no message table"
grep -q 'MessageId = 0x0$' <<< "$table" || fail "the message table has no message 0: $table"
[ "$(echo "$table" | grep -c 'MessageId =')" = 1 ] \
    || fail "the message table holds more than one message"
grep -qF '%1%0' <<< "$table" || fail "message 0 is not the entry's one string: $table"

# The version resource: 1.4.3.0.
grep -q '^ FILEVERSION 1, 4, 3, 0$' <<< "$dump" || fail "file version is not 1.4.3.0"
grep -q 'VALUE "FileVersion", "1.4.3.0"' <<< "$dump" || fail "version text is not 1.4.3.0"
echo "resources and imports: ok"
