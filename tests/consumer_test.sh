#!/usr/bin/env bash
# Builds examples/verify-signature against pembake: installed into a fresh
# prefix, as a subproject, or as a subproject told to use a pembake that is
# already built (PEMBAKE_EXECUTABLE); then checks signatures and rebuilds.
# usage: consumer_test.sh installed|subproject|given-tool <source dir> <pembake build dir> <work dir>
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

openssl genpkey -algorithm ed25519 -out fresh.key
openssl pkey -in fresh.key -pubout -out fresh.pem
openssl genpkey -algorithm ed25519 -out stranger.key
openssl genpkey -algorithm ed25519 | openssl pkey -pubout -out plugin.pem
keys="$source_dir/examples/keys/release.pem;$source_dir/examples/keys/staging.pem;$work/fresh.pem"
configure=(-G Ninja -DVERIFY_SIGNATURE_KEYS="$keys"
    -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wpedantic -Werror")

case $mode in
installed)
    cmake --install "$pembake_build" --prefix "$work/prefix" >install.log
    for file in bin/pembake share/man/man1/pembake.1 lib/cmake/pembake/pembakeConfig.cmake \
        lib/cmake/pembake/pembakeConfigVersion.cmake; do
        [[ -f prefix/$file ]] || fail "$file is not installed"
    done
    cmake -S "$source_dir/examples/verify-signature" -B example "${configure[@]}" \
        -DCMAKE_PREFIX_PATH="$work/prefix" >configure.log
    tool=prefix/bin/pembake
    app=example/verify-signature

    # A static library that links its key target privately installs and
    # exports with it; clang++ defaults to C++14, so the key target's C++17
    # must come along.
    clang=(-G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_PREFIX_PATH="$work/prefix")
    cmake -S "$source_dir/tests/export" -B verifier "${clang[@]}" \
        -DPEMBAKE_SOURCE_DIR="$source_dir" >verifier.log 2>&1 &&
        cmake --build verifier >>verifier.log 2>&1 &&
        cmake --install verifier --prefix "$work/verifier-prefix" >>verifier.log 2>&1 ||
        fail "the verifier library: $(cat verifier.log)"
    grep -q "$work/verifier" verifier-prefix/lib/cmake/verifier/*.cmake &&
        fail "the export names the build tree: $(cat verifier-prefix/lib/cmake/verifier/*.cmake)"
    cmake -S "$source_dir/tests/export/downstream" -B downstream -G Ninja \
        -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_PREFIX_PATH="$work/verifier-prefix" >downstream.log 2>&1 &&
        cmake --build downstream >>downstream.log 2>&1 || fail "downstream: $(cat downstream.log)"
    [[ $(downstream/downstream) == "2 trusted keys" ]] || fail "downstream: $(downstream/downstream)"
    ;;
subproject)
    # The tool builds whatever the consumer's flags turn off.
    cmake -S "$source_dir/tests/consumer" -B example "${configure[@]}" \
        -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wpedantic -Werror -fno-exceptions -fno-rtti" \
        -DPEMBAKE_SOURCE_DIR="$source_dir" -DPLUGIN_KEY="$work/plugin.pem" >configure.log
    tool=example/_deps/pembake-build/pembake
    app=example/verify-signature/verify-signature
    ;;
given-tool)
    mkdir bin && cp "$pembake_build/pembake" bin/pembake
    cmake -S "$source_dir/tests/consumer" -B example "${configure[@]}" \
        -DPEMBAKE_SOURCE_DIR="$source_dir" -DPLUGIN_KEY="$work/plugin.pem" \
        -DPEMBAKE_EXECUTABLE="$work/bin/pembake" >configure.log
    tool=bin/pembake
    app=example/verify-signature/verify-signature
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
grep -q "Baking" configure.log && fail "pembake ran at configure time"

cmake --build example >build.log || fail "first build: $(cat build.log)"
grep -q "Baking 3 public key(s) into default_keys.h" build.log || fail "no header baked: $(cat build.log)"
[[ -x $tool ]] || fail "no tool at $tool"
if [[ $mode == given-tool ]]; then
    grep -q "pembake_core" build.log && fail "pembake was built although one was given: $(cat build.log)"
fi

printf 'release 1.2.3\n' >update.bin
openssl pkeyutl -sign -rawin -inkey fresh.key -in update.bin -out update.sig
[[ $("$app" update.bin update.sig) == fresh ]] || fail "the fresh key's signature does not verify"

printf 'release 1.2.4\n' >tampered.bin
if "$app" tampered.bin update.sig 2>err.txt; then fail "a tampered file verifies"; fi
[[ $(cat err.txt) == "verify-signature: no built-in key verifies update.sig for tampered.bin" ]] ||
    fail "tampered file: $(cat err.txt)"

openssl pkeyutl -sign -rawin -inkey stranger.key -in update.bin -out stranger.sig
if "$app" update.bin stranger.sig 2>err.txt; then fail "a key that is not built in verifies"; fi
[[ $(cat err.txt) == "verify-signature: no built-in key verifies stranger.sig for update.bin" ]] ||
    fail "stranger's signature: $(cat err.txt)"

if [[ $mode != installed ]]; then
    expected=$'update: release staging\nplugin: plugin\nboth: release staging / plugin\ntest: rfc8032_test1'
    [[ $(example/key-sets) == "$expected" ]] || fail "two key sets: $(example/key-sets)"
    # FINGERPRINTS: the plugin key's fingerprint as ssh-keygen prints it for
    # the same key, given to it as an OpenSSH line.
    { printf '\0\0\0\x0bssh-ed25519\0\0\0\x20'; openssl pkey -pubin -in plugin.pem -outform DER |
        tail -c 32; } | base64 -w 0 | sed 's/^/ssh-ed25519 /' >plugin.pub
    fingerprint=$(ssh-keygen -l -E sha256 -f plugin.pub | cut -d ' ' -f 2)
    grep -qxF "// plugin: $fingerprint (PEM)" example/key_sets/plugin_keys.h ||
        fail "no fingerprint $fingerprint: $(cat example/key_sets/plugin_keys.h)"
fi

expect_no_work() {
    cmake --build example >rebuild.log
    [[ $(tail -n 1 rebuild.log) == "ninja: no work to do." ]] || fail "$1: $(cat rebuild.log)"
}

# The header keeps its bytes, so nothing that includes it is rebuilt.
expect_rebaked_only() {
    cmake --build example >rebuild.log
    grep -q "Baking 3 public key(s) into default_keys.h" rebuild.log || fail "$1: $(cat rebuild.log)"
    if grep -qE "Building CXX|Linking CXX" rebuild.log; then
        fail "$1, the consumer was rebuilt: $(cat rebuild.log)"
    fi
}

expect_no_work "second build with nothing changed"
touch fresh.pem
expect_rebaked_only "after touching a key file"
expect_no_work "build after the key's rebake"
touch "$tool"
expect_rebaked_only "after touching the tool"
expect_no_work "build after the tool's rebake"

# A key with new content reaches the program.
openssl genpkey -algorithm ed25519 -out renewed.key
openssl pkey -in renewed.key -pubout -out fresh.pem
cmake --build example >rebuild.log
grep -q "Building CXX object .*main.cpp" rebuild.log ||
    fail "a changed key did not recompile the consumer: $(cat rebuild.log)"
openssl pkeyutl -sign -rawin -inkey renewed.key -in update.bin -out renewed.sig
[[ $("$app" update.bin renewed.sig) == fresh ]] || fail "the renewed key's signature does not verify"
if "$app" update.bin update.sig 2>/dev/null; then fail "the replaced key still verifies"; fi
expect_no_work "build after the key's change"
echo "ok: $mode"
