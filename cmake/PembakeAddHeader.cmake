# pembake_add_header(<target> OUTPUT <header> [NAMESPACE <ns>] [BYTES] [FINGERPRINTS]
#                    [ALLOW_TEST_KEYS] KEYS <key.pem>...)
#
# Generates <header> at build time from the PEM public keys with
# pembake::pembake, and creates the INTERFACE library <target> that carries the
# header's folder as an include directory and builds the header first.
# OUTPUT is relative to CMAKE_CURRENT_BINARY_DIR, KEYS to CMAKE_CURRENT_SOURCE_DIR.
# NAMESPACE puts the header's declarations in namespace <ns>, which must not be
# empty (an unset variable, say). Without it they are global, and two such
# headers in one program would silently share one AllDefaultKeys, so only one
# header per build may leave NAMESPACE out.
# BYTES adds each key's 32 bytes (N_bytes, DefaultKey::bytes), which verifiers
# take. FINGERPRINTS adds a comment line above each key with its SHA256
# fingerprint as ssh-keygen prints it, its format and key id, for review.
# ALLOW_TEST_KEYS accepts keys whose secret key is published, for a test
# build. Each key's name, which the tool takes from its file's, must give a
# C++ identifier, distinct within the call; that is checked here, at configure
# time.
function(pembake_add_header target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "BYTES;FINGERPRINTS;ALLOW_TEST_KEYS" "OUTPUT;NAMESPACE" "KEYS")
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
    # cmake_parse_arguments drops an empty value, which would then pass for no
    # NAMESPACE at all and give a global header.
    list(FIND ARGN NAMESPACE namespace_keyword)
    if(namespace_keyword GREATER -1 AND (NOT DEFINED arg_NAMESPACE OR arg_NAMESPACE STREQUAL ""))
        message(FATAL_ERROR "${where}: NAMESPACE is given but empty (an unset variable?); "
                            "give it a namespace, or leave NAMESPACE out")
    endif()
    if(NOT TARGET pembake::pembake)
        message(FATAL_ERROR "${where}: the target pembake::pembake does not exist; "
                            "call find_package(pembake) or add pembake's source folder first")
    endif()

    cmake_path(ABSOLUTE_PATH arg_OUTPUT BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
               NORMALIZE OUTPUT_VARIABLE header)
    cmake_path(GET header PARENT_PATH header_dir)
    # pembake names each key after its file, after the last / or \ and without
    # its last extension, and writes the name as it is into NAME_data and
    # NAME_bytes: a name that cannot stand there, or two equal names, would
    # give a header that does not compile. Since the name never stands alone,
    # a keyword (public.pem) or a reserved name gives a header that compiles,
    # and passes. Bytes beyond ASCII pass too, for UTF-8 letters, which the
    # tool judges when it runs, by the same rule and messages.
    string(ASCII 128 first_non_ascii)
    string(ASCII 255 last_non_ascii)
    set(stray_character "[^A-Za-z0-9_${first_non_ascii}-${last_non_ascii}]")
    set(keys "")
    set(names "")
    foreach(key IN LISTS arg_KEYS)
        cmake_path(ABSOLUTE_PATH key BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
                   NORMALIZE OUTPUT_VARIABLE key_path)
        if(IS_DIRECTORY "${key_path}")
            message(FATAL_ERROR "${where}: key is a directory, not a key file: ${key_path}")
        elseif(NOT EXISTS "${key_path}")
            message(FATAL_ERROR "${where}: key file not found: ${key_path}")
        endif()

        string(REGEX REPLACE "^.*[/\\]" "" name "${key_path}")
        string(REGEX REPLACE "\\.[^.]*$" "" name "${name}")
        string(REGEX MATCH "${stray_character}" stray "${name}")
        set(problem "")
        if(name STREQUAL "")
            set(problem "it is empty")
        elseif(NOT stray STREQUAL "")
            set(problem "it holds \"${stray}\"")
        elseif(name MATCHES "^[0-9]")
            set(problem "it begins with a digit")
        endif()
        if(problem)
            message(FATAL_ERROR "${where}: key file ${key_path} gives the key name \"${name}\", "
                                "which is not a C++ identifier: ${problem}")
        endif()
        list(FIND names "${name}" earlier)
        if(earlier GREATER -1)
            list(GET keys ${earlier} earlier_path)
            message(FATAL_ERROR "${where}: key files ${earlier_path} and ${key_path} both give "
                                "the key name \"${name}\"; the keys of one header need "
                                "distinct names")
        endif()
        list(APPEND keys "${key_path}")
        list(APPEND names "${name}")
    endforeach()
    list(LENGTH keys key_count)

    set(namespace_option "")
    if(DEFINED arg_NAMESPACE)
        set(namespace_option "--namespace=${arg_NAMESPACE}")
    else()
        get_property(global_header GLOBAL PROPERTY PEMBAKE_GLOBAL_KEY_HEADER)
        if(global_header)
            message(FATAL_ERROR
                "${where}: pembake_add_header(${global_header}) already declares its keys "
                "in the global namespace, and two such headers in one program would share "
                "one AllDefaultKeys; give each of ${global_header} and ${target} a NAMESPACE")
        endif()
        set_property(GLOBAL PROPERTY PEMBAKE_GLOBAL_KEY_HEADER "${target}")
    endif()

    set(flags "")
    if(arg_BYTES)
        list(APPEND flags "--bytes")
    endif()
    if(arg_FINGERPRINTS)
        list(APPEND flags "--fingerprints")
    endif()
    if(arg_ALLOW_TEST_KEYS)
        list(APPEND flags "--allow-test-keys")
    endif()

    file(MAKE_DIRECTORY "${header_dir}")
    # A long command line goes into a response file: Windows' CreateProcess
    # takes at most 32,767 characters, and cmd.exe, through which Ninja runs a
    # custom command there, 8,191. Always on Windows, where a deep build folder
    # soon gets there; elsewhere from about 8,000 characters, the tool's own
    # path left out. The file is only rewritten when it changes, so that a new
    # configure run bakes nothing again.
    string(JOIN "\n" arguments "${header}" ${keys})
    string(LENGTH "${namespace_option} ${flags} ${arguments}" command_length)
    set(paths "${header}" ${keys})
    set(response_file "")
    if(CMAKE_HOST_WIN32 OR command_length GREATER 8000)
        set(response_file "${CMAKE_CURRENT_BINARY_DIR}/${target}.pembake.rsp")
        set(old_arguments "")
        if(EXISTS "${response_file}")
            file(READ "${response_file}" old_arguments)
        endif()
        if(NOT old_arguments STREQUAL "${arguments}\n")
            file(WRITE "${response_file}" "${arguments}\n")
        endif()
        set(paths "@${response_file}")
    endif()
    # The tool's file as well as its target, so that a new build of the tool, or
    # a newly installed one, regenerates the header; every key file, named in
    # the response file or not, so that a changed key rebakes.
    add_custom_command(
        OUTPUT "${header}"
        COMMAND pembake::pembake ${namespace_option} ${flags} ${paths}
        DEPENDS ${keys} ${response_file} pembake::pembake "$<TARGET_FILE:pembake::pembake>"
        COMMENT "Baking ${key_count} public key(s) into ${arg_OUTPUT}"
        VERBATIM)
    add_custom_target(${target}_generate DEPENDS "${header}")
    # A tool that another target builds (a host tool in a cross build).
    get_target_property(tool_builder pembake::pembake PEMBAKE_BUILT_BY)
    if(tool_builder)
        add_dependencies(${target}_generate ${tool_builder})
    endif()

    # The header needs C++17 (std::string_view); its folder is in the build
    # tree only, so that a library linking this target can still be exported.
    add_library(${target} INTERFACE)
    target_compile_features(${target} INTERFACE cxx_std_17)
    target_include_directories(${target} INTERFACE "$<BUILD_INTERFACE:${header_dir}>")
    add_dependencies(${target} ${target}_generate)
endfunction()
