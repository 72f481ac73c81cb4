# Builds pembake for the build machine as a build of its own, in Release,
# with the build machine's default compiler and no toolchain file, and makes
# pembake::pembake name it. Used when pembake is a subproject of a cross build,
# whose own compiler makes programs that cannot run here, or of a multi-config
# build, where one tool serves every configuration.
set(pembake_host_bin "${CMAKE_CURRENT_BINARY_DIR}/host-tool/bin")
if(CMAKE_HOST_WIN32)
    set(pembake_host_tool "${pembake_host_bin}/pembake.exe")
else()
    set(pembake_host_tool "${pembake_host_bin}/pembake")
endif()

# The consumer's build program and generator settings: an IDE's bundled ninja
# may be on no PATH. A cross build's platform is the target's, not this
# machine's.
set(pembake_host_generator -G "${CMAKE_GENERATOR}")
if(CMAKE_GENERATOR_TOOLSET)
    list(APPEND pembake_host_generator -T "${CMAKE_GENERATOR_TOOLSET}")
endif()
if(CMAKE_GENERATOR_PLATFORM AND NOT CMAKE_CROSSCOMPILING)
    list(APPEND pembake_host_generator -A "${CMAKE_GENERATOR_PLATFORM}")
endif()
if(CMAKE_MAKE_PROGRAM)
    list(APPEND pembake_host_generator "-DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}")
endif()

# The sub-build runs only when a file of the tool is newer than the tool, so a
# build with nothing to do runs none of it. Its output is the tool itself, one
# file for every configuration, touched when built, so that a change to the
# tool's sources rebakes the headers in that same build, and once.
file(GLOB_RECURSE pembake_host_sources "${PROJECT_SOURCE_DIR}/src/*")
list(APPEND pembake_host_sources "${PROJECT_SOURCE_DIR}/CMakeLists.txt" "${PROJECT_SOURCE_DIR}/VERSION")
# A new source file is named in src/CMakeLists.txt, which then globs anew.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/CMakeLists.txt")

set(pembake_host_build "${CMAKE_CURRENT_BINARY_DIR}/host-tool-build")
add_custom_command(
    OUTPUT "${pembake_host_tool}"
    # The environment's compiler and flags may be the cross build's.
    COMMAND "${CMAKE_COMMAND}" -E env --unset=CC --unset=CXX --unset=CXXFLAGS --unset=LDFLAGS
        "${CMAKE_COMMAND}" -S "${PROJECT_SOURCE_DIR}" -B "${pembake_host_build}"
        ${pembake_host_generator}
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_CONFIGURATION_TYPES=Release
        "-DCMAKE_RUNTIME_OUTPUT_DIRECTORY_RELEASE=${pembake_host_bin}"
        -DPEMBAKE_BUILD_TESTS=OFF -DPEMBAKE_INSTALL=OFF
    COMMAND "${CMAKE_COMMAND}" --build "${pembake_host_build}" --config Release --target pembake
    COMMAND "${CMAKE_COMMAND}" -E touch "${pembake_host_tool}"
    DEPENDS ${pembake_host_sources}
    COMMENT "Building pembake for the build machine"
    VERBATIM)
add_custom_target(pembake_host_tool DEPENDS "${pembake_host_tool}")

add_executable(pembake::pembake IMPORTED GLOBAL)
set_target_properties(pembake::pembake PROPERTIES
    IMPORTED_LOCATION "${pembake_host_tool}"
    PEMBAKE_BUILT_BY pembake_host_tool)
