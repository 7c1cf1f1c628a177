# Benchmarks (Google Benchmark): every bench/*.cpp goes into one program, vespera_bench; beside it
# vespera_process_question, one process question as a program of its own, which vespera_bench
# times with its start beside `pgrep -x`.
find_package(benchmark REQUIRED)
file(GLOB VESPERA_BENCH_SOURCES CONFIGURE_DEPENDS bench/*.cpp)
if(VESPERA_BENCH_SOURCES)
    add_executable(vespera_bench ${VESPERA_BENCH_SOURCES})
    target_link_libraries(vespera_bench PRIVATE vespera_core vespera_linux
                          benchmark::benchmark_main)
    add_executable(vespera_process_question bench/process_question/process_question_main.cpp)
    target_link_libraries(vespera_process_question PRIVATE vespera_core vespera_linux)
    # Linked as the service is, so that its start costs what the service's would.
    if(NOT VESPERA_SANITIZE)
        target_link_options(vespera_process_question PRIVATE -static-libstdc++ -static-libgcc)
    endif()
    add_dependencies(vespera_bench vespera_process_question)
endif()
