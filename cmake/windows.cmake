# The Windows build: the core with the Win32 facilities and the resources, linked statically so
# that the executables need no DLL beyond the system's. Cross-compiled with
# -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake.
enable_language(RC)

# No line markers when preprocessing the .rc: the resource compiler would otherwise skip the body
# of the string table's source, a file whose name ends in .h.
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} --preprocessor-arg=-P")

# The type library: vespera.idl in the ANSI code page of its help string (932), so that widl stores
# those bytes; the library's locale 0 and 32-bit target are given here, not in the source.
set(VESPERA_IDL_932 ${CMAKE_BINARY_DIR}/vespera-932.idl)
set(VESPERA_TLB ${CMAKE_BINARY_DIR}/vespera.tlb)
add_custom_command(OUTPUT ${VESPERA_TLB}
    COMMAND iconv -f UTF-8 -t CP932 ${CMAKE_SOURCE_DIR}/resources/vespera.idl
            | sed "s/^\\([[:space:]]*\\)version(1.0),/\\1version(1.0),\\1lcid(0),/"
            > ${VESPERA_IDL_932}
    COMMAND ${VESPERA_WIDL} --win32 -t -o ${VESPERA_TLB} ${VESPERA_IDL_932}
    DEPENDS ${CMAKE_SOURCE_DIR}/resources/vespera.idl
    VERBATIM)

# The event log's message table: windmc writes a .rc naming its binary table, compiled beside
# vespera.rc (the resource compiler finds the table through the build directory).
set(VESPERA_MESSAGES_DIR ${CMAKE_BINARY_DIR}/messages)
set(VESPERA_MESSAGES_RC ${VESPERA_MESSAGES_DIR}/vespera_messages.rc)
add_custom_command(OUTPUT ${VESPERA_MESSAGES_RC} ${VESPERA_MESSAGES_DIR}/MSG00411.bin
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VESPERA_MESSAGES_DIR}
    COMMAND ${VESPERA_WINDMC} -h ${VESPERA_MESSAGES_DIR} -r ${VESPERA_MESSAGES_DIR}
            ${CMAKE_SOURCE_DIR}/resources/vespera_messages.mc
    DEPENDS ${CMAKE_SOURCE_DIR}/resources/vespera_messages.mc
    VERBATIM)

set(VESPERA_RC ${CMAKE_SOURCE_DIR}/resources/vespera.rc)
set(VESPERA_RC_DEPENDS ${VESPERA_TLB} ${CMAKE_SOURCE_DIR}/resources/vespera.rgs
    ${CMAKE_SOURCE_DIR}/resources/string_table.h ${VESPERA_GENERATED}/vespera_version.h)
set_source_files_properties(${VESPERA_RC} PROPERTIES OBJECT_DEPENDS "${VESPERA_RC_DEPENDS}")
add_library(vespera_resources OBJECT ${VESPERA_RC} ${VESPERA_MESSAGES_RC})
target_include_directories(vespera_resources PRIVATE ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
    ${CMAKE_SOURCE_DIR}/resources ${VESPERA_MESSAGES_DIR} ${VESPERA_GENERATED})

# Winsock is imported by ordinal, as its import library on Windows does; the ordinals are listed
# in our own module definition.
set(VESPERA_WS2_LIB ${CMAKE_BINARY_DIR}/libws2_32_ordinals.a)
add_custom_command(OUTPUT ${VESPERA_WS2_LIB}
    COMMAND ${VESPERA_DLLTOOL} -d ${CMAKE_SOURCE_DIR}/platform/win32/ws2_32_ordinals.def
            -l ${VESPERA_WS2_LIB}
    DEPENDS ${CMAKE_SOURCE_DIR}/platform/win32/ws2_32_ordinals.def
    VERBATIM)
add_custom_target(vespera_ws2_ordinals DEPENDS ${VESPERA_WS2_LIB})

file(GLOB VESPERA_WIN32_SOURCES CONFIGURE_DEPENDS platform/win32/*.cpp)
add_library(vespera_win32 STATIC ${VESPERA_WIN32_SOURCES})
target_include_directories(vespera_win32 PRIVATE ${VESPERA_VIEWS}/win32
                           INTERFACE ${CMAKE_SOURCE_DIR} ${VESPERA_TARGET_FACTS})
target_compile_definitions(vespera_win32 PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX PSAPI_VERSION=1)
add_dependencies(vespera_win32 vespera_ws2_ordinals)
# The text library linked only, so that the backend compiles in its own view alone.
target_link_libraries(vespera_win32 PUBLIC $<LINK_ONLY:vespera_text> ${VESPERA_WS2_LIB} psapi ole32 user32 advapi32 kernel32)

set(VESPERA_WIN32_LINK_OPTIONS -static -static-libgcc -static-libstdc++)

add_executable(vespera programs/vespera_win32_main.cpp $<TARGET_OBJECTS:vespera_resources>)
target_link_libraries(vespera PRIVATE vespera_core vespera_win32)
target_link_options(vespera PRIVATE ${VESPERA_WIN32_LINK_OPTIONS})

file(GLOB VESPERA_REHEARSE_SOURCES CONFIGURE_DEPENDS programs/rehearse/*.cpp)
if(VESPERA_REHEARSE_SOURCES)
    add_executable(vespera-rehearse ${VESPERA_REHEARSE_SOURCES} $<TARGET_OBJECTS:vespera_resources>)
    target_link_libraries(vespera-rehearse PRIVATE vespera_core vespera_win32)
    target_link_options(vespera-rehearse PRIVATE ${VESPERA_WIN32_LINK_OPTIONS})
endif()

# A tool of the Wine tests: reads a registry value's exact bytes inside the prefix.
add_executable(reg_bytes tests/windows/reg_bytes.cpp)
target_include_directories(reg_bytes PRIVATE ${CMAKE_SOURCE_DIR})
target_link_options(reg_bytes PRIVATE ${VESPERA_WIN32_LINK_OPTIONS})

# A tool of the Wine tests: planted as atl.dll beside the executable, it marks every load.
add_library(planted_atl SHARED tests/windows/planted_atl.cpp)
set_target_properties(planted_atl PROPERTIES OUTPUT_NAME atl PREFIX "")
target_link_options(planted_atl PRIVATE ${VESPERA_WIN32_LINK_OPTIONS})

# A tool of the Wine tests: a process whose command line the test chooses.
add_executable(start_as tests/windows/start_as.cpp)
target_link_options(start_as PRIVATE ${VESPERA_WIN32_LINK_OPTIONS})

# A tool of the Wine tests: makes folders and starts programs whose paths, read from a UTF-8 file,
# may hold any character.
add_executable(wide_path tests/windows/wide_path.cpp)
target_link_options(wide_path PRIVATE ${VESPERA_WIN32_LINK_OPTIONS})

# A tool of the Wine tests: lists the global namespace's objects of a name, with their access list.
add_executable(named_objects tests/windows/named_objects.cpp)
target_link_options(named_objects PRIVATE ${VESPERA_WIN32_LINK_OPTIONS})
target_link_libraries(named_objects PRIVATE advapi32)
# A tool of the Wine tests: the settings reader against the system's own profile calls.
add_executable(profile_differential tests/windows/profile_differential.cpp)
target_link_libraries(profile_differential PRIVATE vespera_win32)
target_link_options(profile_differential PRIVATE ${VESPERA_WIN32_LINK_OPTIONS})
