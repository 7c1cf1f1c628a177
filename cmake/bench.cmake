# Benchmarks (Google Benchmark): every bench/*.cpp goes into one program, vespera_bench; beside it
# vespera_process_question and vespera_host_question, one question of a probe each as a program
# of its own, which vespera_bench times with their start beside `pgrep -x`, `ping` and `fping`.
find_package(benchmark REQUIRED)
file(GLOB VESPERA_BENCH_SOURCES CONFIGURE_DEPENDS bench/*.cpp)
if(VESPERA_BENCH_SOURCES)
    add_executable(vespera_bench ${VESPERA_BENCH_SOURCES})
    target_link_libraries(vespera_bench PRIVATE vespera_core vespera_linux
                          benchmark::benchmark_main)
    foreach(question process host)
        set(program vespera_${question}_question)
        add_executable(${program} bench/questions/${question}_question_main.cpp)
        target_link_libraries(${program} PRIVATE vespera_core vespera_linux)
        # Linked as the service is, so that its start costs what the service's would.
        if(NOT VESPERA_SANITIZE)
            target_link_options(${program} PRIVATE -static-libstdc++ -static-libgcc)
        endif()
        add_dependencies(vespera_bench ${program})
    endforeach()
endif()
