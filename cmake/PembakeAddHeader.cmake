# pembake_add_header(<target> OUTPUT <header> KEYS <key.pem>...)
#
# Generates <header> at build time from the PEM public keys with
# pembake::pembake, and creates the INTERFACE library <target> that carries the
# header's folder as an include directory and builds the header first.
# OUTPUT is relative to CMAKE_CURRENT_BINARY_DIR, KEYS to CMAKE_CURRENT_SOURCE_DIR.
function(pembake_add_header target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT" "KEYS")
    set(where "pembake_add_header(${target})")
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "${where}: unexpected arguments: ${arg_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT arg_OUTPUT)
        message(FATAL_ERROR "${where}: OUTPUT <header> is required")
    endif()
    if(NOT arg_KEYS)
        message(FATAL_ERROR "${where}: KEYS <key.pem>... is required")
    endif()
    if(NOT TARGET pembake::pembake)
        message(FATAL_ERROR "${where}: the target pembake::pembake does not exist; "
                            "call find_package(pembake) or add pembake's source folder first")
    endif()

    cmake_path(ABSOLUTE_PATH arg_OUTPUT BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
               NORMALIZE OUTPUT_VARIABLE header)
    cmake_path(GET header PARENT_PATH header_dir)
    set(keys "")
    foreach(key IN LISTS arg_KEYS)
        cmake_path(ABSOLUTE_PATH key BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
                   NORMALIZE OUTPUT_VARIABLE key_path)
        if(NOT EXISTS "${key_path}" OR IS_DIRECTORY "${key_path}")
            message(FATAL_ERROR "${where}: key file not found: ${key_path}")
        endif()
        list(APPEND keys "${key_path}")
    endforeach()
    list(LENGTH keys key_count)

    file(MAKE_DIRECTORY "${header_dir}")
    # The tool's file as well as its target, so that a new build of the tool, or
    # a newly installed one, regenerates the header.
    add_custom_command(
        OUTPUT "${header}"
        COMMAND pembake::pembake "${header}" ${keys}
        DEPENDS ${keys} pembake::pembake "$<TARGET_FILE:pembake::pembake>"
        COMMENT "Baking ${key_count} public key(s) into ${arg_OUTPUT}"
        VERBATIM)
    add_custom_target(${target}_generate DEPENDS "${header}")

    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${header_dir}")
    add_dependencies(${target} ${target}_generate)
endfunction()
