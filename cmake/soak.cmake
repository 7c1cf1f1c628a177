# The soak's own program: the core in a direct run on a fast clock, writing the real log file
# (scripts/test.d/30-soak runs it).
add_executable(vespera-log-soak tests/soak/log_soak.cpp)
target_link_libraries(vespera-log-soak PRIVATE vespera_core vespera_linux)
