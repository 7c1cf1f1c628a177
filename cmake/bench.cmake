# Benchmarks (Google Benchmark): every bench/*.cpp goes into one program, vespera_bench.
find_package(benchmark REQUIRED)
file(GLOB VESPERA_BENCH_SOURCES CONFIGURE_DEPENDS bench/*.cpp)
if(VESPERA_BENCH_SOURCES)
    add_executable(vespera_bench ${VESPERA_BENCH_SOURCES})
    target_link_libraries(vespera_bench PRIVATE vespera_core vespera_linux
                          benchmark::benchmark_main)
endif()
