#!/usr/bin/env bash
# pembake as a subproject where the tool must be built once for the build
# machine: in a Ninja Multi-Config build, and in a cross build for Windows
# without an emulator, whose headers must be the bytes a native pembake bakes.
# usage: consumer_host_tool_test.sh multi-config|cross <source dir> <pembake build dir> <work dir>
set -euo pipefail
mode=$1
source_dir=$2
pembake_build=$3
work=$4
rm -rf "$work" && mkdir -p "$work" && cd "$work"

fail() {
    echo "FAIL: $*"
    exit 1
}

openssl genpkey -algorithm ed25519 | openssl pkey -pubout -out plugin.pem
configure=(-S "$source_dir/tests/consumer" -B example -DPEMBAKE_SOURCE_DIR="$source_dir"
    -DPLUGIN_KEY="$work/plugin.pem")

# Builds, and fails when the log shows a header baked or a consumer compiled
# against what was expected.
build() {
    local what=$1 expect_baking=$2
    shift 2
    cmake --build example "$@" >build.log 2>&1 || fail "$what: $(cat build.log)"
    if [[ $expect_baking == yes ]]; then
        grep -q "Baking" build.log || fail "$what: nothing baked: $(cat build.log)"
    elif grep -q "Baking" build.log; then
        fail "$what: a header was baked again: $(cat build.log)"
    fi
}

case $mode in
multi-config)
    cmake -G "Ninja Multi-Config" "${configure[@]}" >configure.log
    build "first Debug build" yes --config Debug
    build "first Release build" no --config Release
    grep -q "Building CXX object CMakeFiles/key-sets.dir/Release" build.log ||
        fail "Release not built: $(cat build.log)"
    for config in Debug Release; do
        build "$config again" no --config $config
        grep -qE "Building CXX|Linking CXX" build.log && fail "$config rebuilt: $(cat build.log)"
    done
    expected=$'update: release staging\nplugin: plugin\nboth: release staging / plugin\ntest: rfc8032_test1'
    [[ $(example/Release/key-sets) == "$expected" ]] || fail "Release program: $(example/Release/key-sets)"
    ;;
cross)
    # No emulator: the toolchain file would use Wine if it found one.
    cmake -G Ninja "${configure[@]}" \
        -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchains/mingw-w64-x86_64.cmake" \
        -DPEMBAKE_WINE=OFF -DWITH_VERIFY_SIGNATURE=OFF \
        -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wpedantic -Werror -fno-exceptions -fno-rtti" >configure.log
    build "cross build" yes
    [[ -f example/key-sets.exe ]] || fail "no Windows program: $(cat build.log)"
    host_tool=example/_deps/pembake-build/host-tool/bin/pembake
    [[ $("$host_tool" --version) == "pembake $(cat "$source_dir/VERSION")" ]] ||
        fail "no pembake for this machine at $host_tool"
    "$pembake_build/pembake" --namespace app::update_keys update_keys.h \
        "$source_dir/examples/keys/release.pem" "$source_dir/examples/keys/staging.pem"
    "$pembake_build/pembake" --namespace plugin_keys plugin_keys.h plugin.pem
    for header in update_keys.h plugin_keys.h; do
        cmp "$header" "example/key_sets/$header" || fail "$header differs from the native one"
    done
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
echo "ok: $mode"
