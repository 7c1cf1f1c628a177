# The Linux build: the real facilities, the service executable and the rehearsal program.
file(GLOB VESPERA_LINUX_SOURCES CONFIGURE_DEPENDS platform/linux/*.cpp)
list(FILTER VESPERA_LINUX_SOURCES EXCLUDE REGEX ".*/main\\.cpp$")
add_library(vespera_linux STATIC ${VESPERA_LINUX_SOURCES} platform/linux/linux_platform.h)
set_target_properties(vespera_linux PROPERTIES LINKER_LANGUAGE CXX)
find_package(Threads REQUIRED)
target_link_libraries(vespera_linux PUBLIC Threads::Threads)

add_executable(vespera platform/linux/main.cpp)
target_link_libraries(vespera PRIVATE vespera_core vespera_linux)

file(GLOB VESPERA_REHEARSE_SOURCES CONFIGURE_DEPENDS platform/rehearse/*.cpp)
if(VESPERA_REHEARSE_SOURCES)
    add_executable(vespera-rehearse ${VESPERA_REHEARSE_SOURCES})
    target_link_libraries(vespera-rehearse PRIVATE vespera_core vespera_linux)
endif()
