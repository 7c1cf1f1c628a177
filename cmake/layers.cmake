# The layers of the build. Each layer compiles against an include view of its own: a directory in
# the build tree that links to just the folders (and, for platform/, just the interface headers)
# the layer may use. An include of anything outside its view does not compile.
#   core:      itself, the facility interfaces, the shared text rules, and of the backend the build
#              targets its facts header alone, as platform/facts.h: the sizes and narrow-charset
#              bytes that differ between the platforms, so that the core holds no platform
#              conditional of its own
#   a backend: the facility interfaces, its own folder (its facts header as platform/facts.h too),
#              platform/shared/ (the implementations the backends share, such as the settings
#              file's reader), the resources it compiles in and the shared text rules
#   programs, tests, benchmarks: the whole tree, and the target's facts header as platform/facts.h
set(VESPERA_VIEWS ${CMAKE_BINARY_DIR}/include-views)
file(GLOB VESPERA_INTERFACE_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/*.h)
if(WIN32)
    set(VESPERA_TARGET_BACKEND win32)
else()
    set(VESPERA_TARGET_BACKEND linux)
endif()

# Makes the view NAME: links to the tree's folders FOLDERS, platform/ with the interfaces and the
# folders BACKENDS of platform/, and platform/facts.h to the facts header of the backend FACTS.
function(vespera_include_view name)
    cmake_parse_arguments(VIEW "" "FACTS" "FOLDERS;BACKENDS" ${ARGN})
    set(root ${VESPERA_VIEWS}/${name})
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root}/platform)
    foreach(folder ${VIEW_FOLDERS})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endforeach()
    foreach(header ${VESPERA_INTERFACE_HEADERS})
        get_filename_component(file ${header} NAME)
        file(CREATE_LINK ${header} ${root}/platform/${file} SYMBOLIC)
    endforeach()
    foreach(backend ${VIEW_BACKENDS})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/platform/${backend} ${root}/platform/${backend}
             SYMBOLIC)
    endforeach()
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/platform/${VIEW_FACTS}/facts.h ${root}/platform/facts.h
         SYMBOLIC)
endfunction()

vespera_include_view(core FOLDERS service scheduler settings probes log resources text
                     FACTS ${VESPERA_TARGET_BACKEND})
vespera_include_view(linux FOLDERS resources text BACKENDS linux shared FACTS linux)
vespera_include_view(win32 FOLDERS resources text BACKENDS win32 shared FACTS win32)

# What sees the whole tree finds the target's facts header here, under the same name.
set(VESPERA_TARGET_FACTS ${VESPERA_VIEWS}/target-facts)
file(REMOVE_RECURSE ${VESPERA_TARGET_FACTS})
file(MAKE_DIRECTORY ${VESPERA_TARGET_FACTS}/platform)
file(CREATE_LINK ${CMAKE_SOURCE_DIR}/platform/${VESPERA_TARGET_BACKEND}/facts.h
     ${VESPERA_TARGET_FACTS}/platform/facts.h SYMBOLIC)
