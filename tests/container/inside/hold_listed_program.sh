source /vespera.bash
cp /bin/sleep /usr/local/bin/nightly-job
window_at_tick 1 "ProcName00=nightly-job"
# Run by another user: the service must see every user's processes.
hold_until_released '\[nightly-job\] Under execute!' \
    setpriv --reuid=65534 --regid=65534 --clear-groups /usr/local/bin/nightly-job 600
