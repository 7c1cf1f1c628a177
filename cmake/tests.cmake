# Tests: unit tests over fakes, integration tests of the Linux layer, end-to-end tests of the
# built programs. Tests that need root (raw sockets, network namespaces) skip themselves without it,
# and ctest shows them skipped.
find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB VESPERA_UNIT_TESTS CONFIGURE_DEPENDS tests/unit/*.cpp)
add_executable(vespera_unit_tests ${VESPERA_UNIT_TESTS})
# The rehearsal's clock and queue, which its unit tests drive over fakes.
target_sources(vespera_unit_tests PRIVATE programs/rehearse/rehearsal_clock.cpp
                                          programs/rehearse/stand_ins.cpp)
target_link_libraries(vespera_unit_tests PRIVATE vespera_core GTest::gtest_main GTest::gmock
                      Threads::Threads)
gtest_discover_tests(vespera_unit_tests PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)

file(GLOB VESPERA_INTEGRATION_TESTS CONFIGURE_DEPENDS tests/integration/*.cpp)
if(VESPERA_INTEGRATION_TESTS)
    add_executable(vespera_integration_tests ${VESPERA_INTEGRATION_TESTS})
    target_link_libraries(vespera_integration_tests PRIVATE vespera_core vespera_linux
                          GTest::gtest_main GTest::gmock)
    # The rehearsal's clock over the system's, which its daylight-saving tests drive.
    target_sources(vespera_integration_tests PRIVATE programs/rehearse/rehearsal_clock.cpp)
    gtest_discover_tests(vespera_integration_tests
                         PROPERTIES LABELS integration DISCOVERY_TIMEOUT 60)
    # A real program whose main thread ends while a worker runs on, for the process probe.
    add_executable(vespera_leader_exits tests/helpers/leader_exits.cpp)
    target_link_libraries(vespera_leader_exits PRIVATE Threads::Threads)
    target_compile_definitions(vespera_integration_tests PRIVATE
        VESPERA_LEADER_EXITS_HELPER="$<TARGET_FILE:vespera_leader_exits>")
    add_dependencies(vespera_integration_tests vespera_leader_exits)
    # A stand-in logind on a private bus, for the end-to-end tests.
    add_executable(vespera_fake_logind tests/helpers/fake_logind.cpp)
    target_link_libraries(vespera_fake_logind PRIVATE vespera_linux)
endif()

# End-to-end: each tests/e2e/*.sh runs with the build directory in VESPERA_BUILD_DIR.
file(GLOB VESPERA_E2E_TESTS CONFIGURE_DEPENDS tests/e2e/*.sh)
foreach(script ${VESPERA_E2E_TESTS})
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME e2e.${name} COMMAND bash ${script})
    # A script that cannot run here ends with 77 (tests/e2e/lib/e2e.bash): ctest shows a skip.
    set_tests_properties(e2e.${name} PROPERTIES LABELS e2e SKIP_RETURN_CODE 77
        ENVIRONMENT "VESPERA_BUILD_DIR=${CMAKE_BINARY_DIR};VESPERA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endforeach()
# It keeps every processor busy while it runs, so it runs alone.
set_tests_properties(e2e.rehearse_same_every_time PROPERTIES RUN_SERIAL TRUE)

# The layers hold by construction: each probe file is compiled with one layer's include view only,
# and what lies outside the view must fail to compile, for the header outside it and no other
# reason: the probe's own include of it is not found (GCC's words or Clang's).
# Each probe: its name, its view, and the header outside the view that it names (- for none).
foreach(probe core_includes_interface:core:- core_includes_backend:core:platform/linux/icmp.h
              core_includes_backend_facts:core:platform/linux/facts.h
              core_includes_shared:core:platform/shared/profile_format.h
              backend_includes_interface:linux:- backend_includes_core:linux:service/service_module.h)
    string(REPLACE ":" ";" parts ${probe})
    list(GET parts 0 name)
    list(GET parts 1 view)
    list(GET parts 2 outside)
    add_test(NAME layers.${name}
        COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -I${VESPERA_VIEWS}/${view}
                ${CMAKE_SOURCE_DIR}/tests/layers/${name}.cpp)
    set_tests_properties(layers.${name} PROPERTIES LABELS unit)
    if(NOT outside STREQUAL "-")
        string(REPLACE "." "\\." outside_pattern ${outside})
        set(error "${name}\\.cpp:[0-9]+:[0-9]+: fatal error: ")
        set(gcc "${error}${outside_pattern}: No such file or directory")
        set(clang "${error}'${outside_pattern}' file not found")
        set_tests_properties(layers.${name} PROPERTIES PASS_REGULAR_EXPRESSION "${gcc}|${clang}")
    endif()
endforeach()
# The real sources keep their layers (the compiler's include trace of each against the layer's
# allow-list), and the check finds every fault planted in a copy of the tree.
add_test(NAME layers.sources_keep_their_layers
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-layers ${CMAKE_BINARY_DIR})
add_test(NAME layers.check_finds_planted_faults
    COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/layers/planted_faults.py ${CMAKE_SOURCE_DIR})
set_tests_properties(layers.sources_keep_their_layers layers.check_finds_planted_faults
    PROPERTIES LABELS unit)
set_tests_properties(layers.check_finds_planted_faults PROPERTIES SKIP_RETURN_CODE 77)

# The committed case folding table is what its script makes of Unicode's CaseFolding.txt.
add_test(NAME text.case_folding_table_is_generated
    COMMAND sh -c "python3 '${CMAKE_SOURCE_DIR}/scripts/generate-case-folding' \
                   | cmp - '${CMAKE_SOURCE_DIR}/text/unicode_simple_folding.inc'")
set_tests_properties(text.case_folding_table_is_generated PROPERTIES LABELS unit)
