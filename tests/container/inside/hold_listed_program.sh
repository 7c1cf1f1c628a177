source /vespera.bash
cp /bin/sleep /usr/local/bin/nightly-job
window_at_tick 1 "ProcName00=nightly-job"
hold_until_released '\[nightly-job\] Under execute!' /usr/local/bin/nightly-job 600
