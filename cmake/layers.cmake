# The layers of the build. Each layer compiles against an include view of its own: a directory in
# the build tree that links to just the folders (and, for platform/, just the interface headers)
# the layer may use. An include of anything outside its view does not compile.
#   core:      itself, the facility interfaces and the shared text rules
#   a backend: the facility interfaces, its own folder, the resources it compiles in and the
#              shared text rules
#   programs, tests, benchmarks: the whole tree
set(VESPERA_VIEWS ${CMAKE_BINARY_DIR}/include-views)
file(GLOB VESPERA_INTERFACE_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/*.h)

# Makes the view NAME: links to the tree's folders FOLDERS, and platform/ with the interfaces and
# the backend folders BACKENDS.
function(vespera_include_view name)
    cmake_parse_arguments(VIEW "" "" "FOLDERS;BACKENDS" ${ARGN})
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
endfunction()

vespera_include_view(core FOLDERS service scheduler settings probes log resources text)
vespera_include_view(linux FOLDERS resources text BACKENDS linux)
vespera_include_view(win32 FOLDERS resources text BACKENDS win32)
