#!/usr/bin/env bash
# The journal holds every line of the log, once, at its priority, as `vespera`, with the place
# in the source: compared line by line with the log file written beside it (Logging=1), its
# message the log's text after the source prefix. Each settings problem shows at -p warning.
# SIGHUP and systemctl reload read the settings again and leave the service running, and
# -Check says whether the running service read the file as it is.
source "$(dirname "$0")/vespera_case.bash"
vespera_case journal_reload.sh
container_boot 240 || container_fail "the container did not end by itself (nspawn $?)"
[ "$(container_rc)" = 0 ] || container_fail "the script inside ended with $(container_rc)"
# The log's lines without the stamp, the tag, the source prefix and the indent.
messages_of_log() { vespera_log | sed -E 's/^[0-9.]+ [0-9:]+ -[A-Z]{3}- [^(]*\( *[0-9]+\)://; s/^ +//'; }
diff <(messages_of_log) <(container_journal -t vespera -o cat) > "$CT/journal.diff" \
    || container_fail "the journal is not the log, line by line: $(head -n 40 "$CT/journal.diff")"
[ "$(vespera_log | wc -l)" -gt 30 ] || container_fail "too short a log: $(vespera_log)"
# Each WRN line of the log is a warning in the journal, the settings problem among them.
wrn=$(vespera_log | grep -e '-WRN- ' | sed -E 's/^.{26}[^(]*\( *[0-9]+\)://; s/^ +//')
grep -q 'ShutdonwTime' <<< "$wrn" || container_fail "no settings problem in the log: $wrn"
diff <(echo "$wrn") <(container_journal -t vespera -p warning..warning -o cat) > "$CT/wrn.diff" \
    || container_fail "the warnings differ: $(cat "$CT/wrn.diff")"
# The place in the source is a field of its own.
container_journal -t vespera -o export > "$CT/journal.export"
for field in CODE_FILE=read_settings.cpp 'CODE_LINE=[0-9][0-9]*' CODE_FUNC=ReadSettings; do
    grep -a -q "^$field\$" "$CT/journal.export" \
        || container_fail "no $field: $(grep -a -m 6 '^CODE_' "$CT/journal.export")"
done
