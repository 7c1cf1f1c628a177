source /vespera.bash
window_at_tick 1
install_and_start
await_power_off
