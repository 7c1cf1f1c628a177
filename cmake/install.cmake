# What `cmake --install` puts on a Linux machine (DESTDIR stages it, as the Debian package's
# build does), in one of two layouts:
# - beside (the default): the programs in a folder of their own with the settings file beside
#   them, and the log written there too;
# - debian: the packaged layout, /usr/sbin/vespera, /usr/bin/vespera-rehearse, the settings file
#   /etc/vespera/vespera.ini, the log under /var/log/vespera; the registry is under
#   /var/lib/vespera in both.
# Both install the systemd unit and the manual pages.
set(VESPERA_LAYOUT beside CACHE STRING "Where the installed files live: beside or debian")
set_property(CACHE VESPERA_LAYOUT PROPERTY STRINGS beside debian)
set(VESPERA_SYSTEMD_UNIT_DIR /lib/systemd/system CACHE PATH "Folder of the packaged systemd unit")
set(VESPERA_MAN_DIR /usr/share/man CACHE PATH "Root of the manual pages")
set(VESPERA_DOC_DIR /usr/share/doc/vespera CACHE PATH "Folder of the package's documents")

if(VESPERA_LAYOUT STREQUAL "debian")
    set(VESPERA_SERVICE_DIR /usr/sbin)
    set(VESPERA_REHEARSE_DIR /usr/bin)
    set(VESPERA_SETTINGS_DIR /etc/vespera)
    # The programs know their layout from the build: the settings file and the log's directory.
    target_compile_definitions(vespera_linux PRIVATE
        VESPERA_LAYOUT_SETTINGS_FILE="${VESPERA_SETTINGS_DIR}/vespera.ini"
        VESPERA_LAYOUT_LOG_DIR="/var/log/vespera")
elseif(VESPERA_LAYOUT STREQUAL "beside")
    set(VESPERA_INSTALL_DIR /opt/vespera CACHE PATH "Folder of the programs, their settings and log")
    set(VESPERA_SERVICE_DIR ${VESPERA_INSTALL_DIR})
    set(VESPERA_REHEARSE_DIR ${VESPERA_INSTALL_DIR})
    set(VESPERA_SETTINGS_DIR ${VESPERA_INSTALL_DIR})
else()
    message(FATAL_ERROR "VESPERA_LAYOUT is beside or debian, not '${VESPERA_LAYOUT}'")
endif()

# The generated files' folder (Make, unlike Ninja, does not make an output's folder itself).
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install)

# The unit comes from the code that -Service writes it with, for the installed executable.
add_executable(vespera-unit-file programs/unit_file_writer_main.cpp)
target_link_libraries(vespera-unit-file PRIVATE vespera_linux)
# The generated files go to install/ in the build tree, made here: not every generator makes the
# folders of a custom command's outputs.
set(VESPERA_INSTALL_FILES_DIR ${CMAKE_BINARY_DIR}/install)
file(MAKE_DIRECTORY ${VESPERA_INSTALL_FILES_DIR})
set(VESPERA_UNIT_FILE ${VESPERA_INSTALL_FILES_DIR}/vespera.service)
add_custom_command(OUTPUT ${VESPERA_UNIT_FILE}
    COMMAND vespera-unit-file ${VESPERA_SERVICE_DIR}/vespera ${VESPERA_UNIT_FILE}
    DEPENDS vespera-unit-file VERBATIM
    COMMENT "Writing the systemd unit for ${VESPERA_SERVICE_DIR}/vespera")

# Manual pages, compressed as Debian installs them (no name or time stamp in the gzip header,
# so that the same page always gives the same bytes).
set(VESPERA_MAN_PAGES vespera.8 vespera-rehearse.1 vespera.ini.5)
set(VESPERA_MAN_OUTPUTS)
foreach(page ${VESPERA_MAN_PAGES})
    set(source ${CMAKE_SOURCE_DIR}/doc/man/${page})
    set(output ${VESPERA_INSTALL_FILES_DIR}/${page}.gz)
    add_custom_command(OUTPUT ${output}
        COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${source} ${output}
        DEPENDS ${source} VERBATIM)
    list(APPEND VESPERA_MAN_OUTPUTS ${output})
    string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
    install(FILES ${output} DESTINATION ${VESPERA_MAN_DIR}/man${section})
endforeach()
add_custom_target(vespera_install_files ALL DEPENDS ${VESPERA_UNIT_FILE} ${VESPERA_MAN_OUTPUTS})

install(TARGETS vespera DESTINATION ${VESPERA_SERVICE_DIR})
if(TARGET vespera-rehearse)
    install(TARGETS vespera-rehearse DESTINATION ${VESPERA_REHEARSE_DIR})
endif()
install(FILES packaging/vespera.ini DESTINATION ${VESPERA_SETTINGS_DIR}
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${VESPERA_UNIT_FILE} DESTINATION ${VESPERA_SYSTEMD_UNIT_DIR}
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# The Debian package ships the licence in its own copyright file.
if(NOT VESPERA_LAYOUT STREQUAL "debian")
    install(FILES LICENSE DESTINATION ${VESPERA_DOC_DIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
# The metrics file's examples: alerting rules for Prometheus and a Grafana dashboard.
install(FILES packaging/prometheus/vespera.rules.yml DESTINATION ${VESPERA_DOC_DIR}
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES packaging/grafana/vespera.json DESTINATION ${VESPERA_DOC_DIR}
    RENAME vespera-dashboard.json PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
