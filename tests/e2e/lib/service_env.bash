# The common ground of the service's end-to-end tests, sourced by each tests/e2e/service_*.sh:
# a private work directory with the program copied into a folder whose name holds a blank (its
# ini and log sit beside it), a registry and a unit directory of its own, and a recording
# systemctl first on PATH, so nothing reaches the machine's service manager or power switch.
set -euo pipefail

: "${VESPERA_BUILD_DIR:?}" "${VESPERA_SOURCE_DIR:?}"

WORK=$(mktemp -d /tmp/vespera-e2e-XXXXXX)
chmod 755 "$WORK"
APP_DIR="$WORK/app dir"
APP="$APP_DIR/vespera"
export VESPERA_REGISTRY_DIR="$WORK/registry"
export VESPERA_UNIT_DIR="$WORK/units"
SYSTEMCTL_CALLS="$WORK/systemctl.calls"
mkdir -p "$APP_DIR" "$VESPERA_REGISTRY_DIR" "$VESPERA_UNIT_DIR" "$WORK/bin"
chmod 755 "$APP_DIR"
cp "$VESPERA_BUILD_DIR/vespera" "$APP"
cat > "$WORK/bin/systemctl" <<STANDIN
#!/bin/sh
echo "\$*" >> '$SYSTEMCTL_CALLS'
exit 0
STANDIN
chmod 755 "$WORK/bin/systemctl"
export PATH="$WORK/bin:$PATH"
unset NOTIFY_SOCKET

BACKGROUND_PIDS=()
cleanup() {
    local pid
    for pid in "${BACKGROUND_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

require_root() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "SKIP: this test needs root (the service manager and the registry directories)"
        exit 0
    fi
}

APPID="{34FD6A3F-5954-4317-A8BE-3D457B01D011}"
APPID_KEY="$VESPERA_REGISTRY_DIR/HKEY_CLASSES_ROOT/AppID/$APPID"
EXE_KEY="$VESPERA_REGISTRY_DIR/HKEY_CLASSES_ROOT/AppID/Vespera.EXE"
SERVICE_KEY="$VESPERA_REGISTRY_DIR/HKEY_LOCAL_MACHINE/SYSTEM/CurrentControlSet/Services/Vespera"
UNIT="$VESPERA_UNIT_DIR/vespera.service"

# A value's data bytes, with its NUL shown as \0.
value_of() { [ -f "$1" ] && od -An -c "$1" | tr -d ' \n'; }

# Settings that keep the scheduler far from its shutdown window during the test, and a log.
write_settings() {
    printf '[Settings]\nLogging=2\nShutdownDay=31\nShutdownTime=300\nShutdownTrigger=1\n' > "$APP_DIR/vespera.ini"
}

# Waits up to $2 seconds for the file $1 to hold the text $3.
wait_for_text() {
    local file=$1 seconds=$2 text=$3 i
    for ((i = 0; i < seconds * 10; i++)); do
        if [ -f "$file" ] && grep -qF -- "$text" "$file"; then return 0; fi
        sleep 0.1
    done
    return 1
}
