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
# A copy of pembake's sources, whose files the test touches.
mkdir pembake
(cd "$source_dir" && tar --exclude=./build --exclude='./build-*' --exclude=./.git -cf - .) |
    tar -xf - -C pembake
configure=(-S pembake/tests/consumer -B example -DPEMBAKE_SOURCE_DIR="$work/pembake"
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

# A build with nothing to do runs no step of the host tool, or of anything.
build_nothing() {
    build "$1" no "${@:2}"
    [[ $(cat build.log) == "ninja: no work to do." ]] || fail "$1: not a no-op: $(cat build.log)"
}

# A change to the tool's sources rebuilds the tool and rebakes every header in
# the same build; the build after it does nothing.
expect_tool_change_rebakes() {
    touch pembake/src/driver.cpp
    build "build after a change to the tool" yes "$@"
    grep -q "Building pembake for the build machine" build.log ||
        fail "the tool was not rebuilt: $(cat build.log)"
    [[ $(grep -c "Baking" build.log) == "$headers" ]] ||
        fail "not all $headers headers rebaked: $(cat build.log)"
    build_nothing "build after the tool's rebuild" "$@"
}

case $mode in
multi-config)
    # Ninja given only as CMAKE_MAKE_PROGRAM, as IDEs with a bundled ninja give
    # it: on no folder of PATH.
    mkdir bundled no-ninja
    cp "$(command -v ninja)" bundled/ninja
    IFS=: read -ra folders <<<"$PATH"
    for folder in "${folders[@]}"; do
        for program in "$folder"/*; do
            name=${program##*/}
            [[ $name == ninja || $name == ninja-build || $name == samu ]] && continue
            [[ -x $program && ! -e no-ninja/$name ]] && ln -s "$program" "no-ninja/$name"
        done
    done
    export PATH="$work/no-ninja"
    command -v ninja >/dev/null && fail "ninja is still on PATH"
    cmake -G "Ninja Multi-Config" -DCMAKE_MAKE_PROGRAM="$work/bundled/ninja" "${configure[@]}" \
        >configure.log || fail "configure: $(cat configure.log)"
    build "first Debug build" yes --config Debug
    headers=$(grep -c "Baking" build.log)
    build "first Release build" no --config Release
    grep -q "Building CXX object CMakeFiles/key-sets.dir/Release" build.log ||
        fail "Release not built: $(cat build.log)"
    for config in Debug Release; do
        build_nothing "$config again" --config $config
    done
    expect_tool_change_rebakes --config Debug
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
    headers=$(grep -c "Baking" build.log)
    [[ -f example/key-sets.exe ]] || fail "no Windows program: $(cat build.log)"
    build_nothing "second cross build"
    expect_tool_change_rebakes
    host_tool=example/_deps/pembake-build/host-tool/bin/pembake
    [[ $("$host_tool" --version) == "pembake $(cat "$source_dir/VERSION")" ]] ||
        fail "no pembake for this machine at $host_tool"
    "$pembake_build/pembake" --namespace app::update_keys update_keys.h \
        pembake/examples/keys/release.pem pembake/examples/keys/staging.pem
    "$pembake_build/pembake" --fingerprints --namespace plugin_keys plugin_keys.h plugin.pem
    for header in update_keys.h plugin_keys.h; do
        cmp "$header" "example/key_sets/$header" || fail "$header differs from the native one"
    done
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
echo "ok: $mode"
