# Builds pembake for the build machine as an external project, in Release,
# with the build machine's default compiler and no toolchain file, and makes
# pembake::pembake name it. Used when pembake is a subproject of a cross build,
# whose own compiler makes programs that cannot run here, or of a multi-config
# build, where one tool serves every configuration.
include(ExternalProject)

set(pembake_host_prefix "${CMAKE_CURRENT_BINARY_DIR}/host-tool")
if(CMAKE_HOST_WIN32)
    set(pembake_host_tool "${pembake_host_prefix}/bin/pembake.exe")
else()
    set(pembake_host_tool "${pembake_host_prefix}/bin/pembake")
endif()

# The sub-build always runs, so that a change to pembake's sources reaches the
# tool; when nothing changed it does no work and leaves the tool's file alone,
# so no header is baked again.
ExternalProject_Add(pembake_host_tool
    SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    BINARY_DIR "${CMAKE_CURRENT_BINARY_DIR}/host-tool-build"
    INSTALL_DIR "${pembake_host_prefix}"
    # The environment's compiler and flags may be the cross build's.
    CONFIGURE_COMMAND
        "${CMAKE_COMMAND}" -E env --unset=CC --unset=CXX --unset=CXXFLAGS --unset=LDFLAGS
        "${CMAKE_COMMAND}" -S <SOURCE_DIR> -B <BINARY_DIR> -G "${CMAKE_GENERATOR}"
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_CONFIGURATION_TYPES=Release
        -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR> -DCMAKE_INSTALL_BINDIR=bin
        -DPEMBAKE_BUILD_TESTS=OFF -DPEMBAKE_INSTALL=ON
    BUILD_COMMAND "${CMAKE_COMMAND}" --build <BINARY_DIR> --config Release --target pembake
    INSTALL_COMMAND "${CMAKE_COMMAND}" --install <BINARY_DIR> --config Release
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS "${pembake_host_tool}")

add_executable(pembake::pembake IMPORTED GLOBAL)
set_target_properties(pembake::pembake PROPERTIES
    IMPORTED_LOCATION "${pembake_host_tool}"
    PEMBAKE_BUILT_BY pembake_host_tool)
