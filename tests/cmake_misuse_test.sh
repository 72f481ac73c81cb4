#!/usr/bin/env bash
# Each misuse of pembake_add_header fails at configure time with its message.
# usage: cmake_misuse_test.sh <pembake source dir> <work dir>
set -uo pipefail
source_dir=$1
work=$2
rm -rf "$work" && mkdir -p "$work"
failures=0

expect_failure() {
    local misuse=$1 message=$2 log="$work/$1.log"
    if cmake -S "$source_dir/tests/misuse" -B "$work/$misuse" \
        -DPEMBAKE_SOURCE_DIR="$source_dir" -DMISUSE="$misuse" >"$log" 2>&1; then
        echo "FAIL $misuse: configuring succeeded"
        failures=$((failures + 1))
    elif ! tr -s ' \n' ' ' <"$log" | grep -qF -- "$message"; then
        echo "FAIL $misuse: no \"$message\" in:"
        cat "$log"
        failures=$((failures + 1))
    else
        echo "ok   $misuse"
    fi
}

expect_failure no_output "pembake_add_header(keys): OUTPUT <header> is required"
expect_failure no_keys "pembake_add_header(keys): KEYS <key.pem>... is required"
expect_failure missing_key "pembake_add_header(keys): key file not found: $source_dir/tests/misuse/missing.pem"
expect_failure folder_as_key "pembake_add_header(keys): key is a directory, not a key file: $source_dir/examples/keys"
expect_failure empty_namespace "pembake_add_header(keys): NAMESPACE is given but empty (an unset variable?); give it a namespace, or leave NAMESPACE out"
expect_failure unset_namespace "pembake_add_header(keys): NAMESPACE is given but empty (an unset variable?); give it a namespace, or leave NAMESPACE out"
not_identifier="which is not a C++ identifier"
expect_failure dotted_key_name "pembake_add_header(keys): key file $work/dotted_key_name/named/a.b.pem gives the key name \"a.b\", $not_identifier: it holds \".\""
expect_failure dashed_key_name "pembake_add_header(keys): key file $work/dashed_key_name/named/my-key.pem gives the key name \"my-key\", $not_identifier: it holds \"-\""
expect_failure digit_key_name "pembake_add_header(keys): key file $work/digit_key_name/named/1key.pem gives the key name \"1key\", $not_identifier: it begins with a digit"
expect_failure empty_key_name "pembake_add_header(keys): key file $work/empty_key_name/named/.pem gives the key name \"\", $not_identifier: it is empty"
expect_failure same_key_name "pembake_add_header(keys): key files $work/same_key_name/named/release.hex and $source_dir/examples/keys/release.pem both give the key name \"release\"; the keys of one header need distinct names"
expect_failure extra_argument "pembake_add_header(keys): unexpected arguments: stray"
expect_failure second_global_header "pembake_add_header(plugin_keys): pembake_add_header(update_keys) already declares its keys in the global namespace, and two such headers in one program would share one AllDefaultKeys; give each of update_keys and plugin_keys a NAMESPACE"
expect_failure no_tool "pembake_add_header(keys): the target pembake::pembake does not exist"
exit $((failures > 0))
