# Fuzz targets (libFuzzer, clang): every fuzz/*_fuzz.cpp becomes one program of the same name.
# The core, the text rules and the Linux layer are built with the fuzzer's coverage
# instrumentation; configure with -DCMAKE_CXX_COMPILER=clang++ and, for the checks that find
# faults, with -DVESPERA_SANITIZE=address,undefined. scripts/test.d/40-fuzz runs each for a
# bounded time.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VESPERA_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
target_compile_options(vespera_core PRIVATE -fsanitize=fuzzer-no-link)
target_compile_options(vespera_linux PRIVATE -fsanitize=fuzzer-no-link)
target_compile_options(vespera_text PRIVATE -fsanitize=fuzzer-no-link)

file(GLOB VESPERA_FUZZ_SOURCES CONFIGURE_DEPENDS fuzz/*_fuzz.cpp)
foreach(source ${VESPERA_FUZZ_SOURCES})
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE vespera_core vespera_linux)
endforeach()
