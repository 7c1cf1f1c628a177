source /vespera.bash
# A loop, so that the shell stays the process (it would exec a last simple command).
printf '#!/bin/sh\nwhile :; do sleep 1; done\n' > /usr/local/bin/backup.sh
window_at_tick 1 "ProcName00=Backup.sh"
# The interpreter runs the script: the name is the first argument that is not an option.
hold_until_released '\[backup.sh\] Under execute!' /bin/sh /usr/local/bin/backup.sh
