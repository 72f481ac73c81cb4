#!/usr/bin/env bash
# Builds a Meson consumer of pembake: with pembake as a subproject, natively and
# cross-built for Windows, and against pembake installed into a prefix.
# usage: meson_test.sh <pembake source dir> <work dir>
set -euo pipefail
source_dir=$1
work=$2
rm -rf "$work" && mkdir -p "$work" && cd "$work"

fail() {
    echo "FAIL: $*"
    exit 1
}

# The key's 64 hex digits, as openssl reads them.
hex_of() {
    openssl pkey -pubin -in "$1" -outform DER | tail -c 32 | od -An -tx1 | tr -d ' \n'
}

new_key() {
    openssl genpkey -algorithm ed25519 | openssl pkey -pubout -out "$1"
}

# A consumer with its own key and, when asked, pembake as a subproject: a copy
# of the source tree, found through the wrap file's [provide] section.
make_consumer() {
    local folder=$1 with_subproject=$2
    cp -r "$source_dir/tests/meson/consumer" "$folder"
    mkdir -p "$folder/keys"
    new_key "$folder/keys/release.pem"
    if [[ $with_subproject == yes ]]; then
        mkdir -p "$folder/subprojects/pembake"
        (cd "$source_dir" && tar --exclude=./build --exclude='./build-*' --exclude=./.git -cf - .) |
            tar -xf - -C "$folder/subprojects/pembake"
        printf '[wrap-file]\ndirectory = pembake\n\n[provide]\nprogram_names = pembake\n' \
            >"$folder/subprojects/pembake.wrap"
    fi
}

build() {
    ninja -C "$1" >"$work/build.log" 2>&1 || fail "building $1: $(cat "$work/build.log")"
}

expect_no_work() {
    build "$1"
    [[ $(tail -n 1 "$work/build.log") == "ninja: no work to do." ]] ||
        fail "$2: $(cat "$work/build.log")"
}

# The fingerprint that ssh-keygen prints for the key of a PEM file, given to
# it as an OpenSSH line.
ssh_fingerprint_of() {
    { printf '\0\0\0\x0bssh-ed25519\0\0\0\x20'; openssl pkey -pubin -in "$1" -outform DER |
        tail -c 32; } | base64 -w 0 | sed 's/^/ssh-ed25519 /' >"$work/fingerprinted.pub"
    ssh-keygen -l -E sha256 -f "$work/fingerprinted.pub" | cut -d ' ' -f 2
}

expect_keys() {
    local expected
    expected="release $(hex_of "$2")"
    [[ $("$1/print-keys") == "$expected" ]] || fail "$3: $("$1/print-keys")"
    grep -qxF "// release: $(ssh_fingerprint_of "$2") (PEM)" "$1/default_keys.h" ||
        fail "$3, no fingerprint: $(cat "$1/default_keys.h")"
}

# As a subproject, beside a pembake 1.x on PATH, which checks no key: Meson
# prefers what PATH has, so version: '>=3.0.0' refuses it, and
# --wrap-mode=forcefallback takes the subproject instead.
mkdir old
printf '#!/bin/sh\n[ "$1" = --version ] && echo "pembake 1.0.0" && exit 0\necho "old pembake ran" >&2\nexit 1\n' \
    >old/pembake
chmod +x old/pembake
make_consumer sub yes
PATH="$work/old:$PATH" meson setup sub/build sub >setup.log 2>&1 &&
    fail "meson setup took the old pembake: $(cat setup.log)"
grep -q "Invalid version of program, need 'pembake' \['>=3.0.0'\] found '1.0.0'" setup.log ||
    fail "the old pembake was not refused: $(cat setup.log)"
rm -rf sub/build
PATH="$work/old:$PATH" meson setup --wrap-mode=forcefallback sub/build sub >setup.log 2>&1 ||
    fail "meson setup --wrap-mode=forcefallback: $(cat setup.log)"
grep -q "Fallback to subproject pembake" setup.log || fail "no subproject: $(cat setup.log)"
build sub/build
grep -q "pembake" build.log || fail "pembake was not built: $(cat build.log)"
# Optimised, although the consumer's build type is Meson's default, debug.
meson configure sub/build | grep -qE '^ *buildtype +debug ' || fail "not a debug build"
awk '/^build subprojects\/pembake\/pembake.p\/src_key_check.cpp.o:/ { found = 1 }
     found && /^ ARGS = / { print; exit }' sub/build/build.ninja | grep -q -- " -O2 " ||
    fail "the subproject's tool is not optimised"
expect_keys sub/build sub/keys/release.pem "first build"
expect_no_work sub/build "second build"

touch sub/keys/release.pem
build sub/build
grep -q "Generating default_keys" build.log || fail "touched key, no rerun: $(cat build.log)"
grep -qE "Compiling|Linking" build.log && fail "touched key recompiled: $(cat build.log)"
expect_no_work sub/build "build after the touched key"

new_key sub/keys/release.pem
build sub/build
grep -q "Compiling C++ object print-keys.p/main.cpp.o" build.log ||
    fail "changed key, no recompile: $(cat build.log)"
expect_keys sub/build sub/keys/release.pem "after the key's change"

# Cross-built for Windows: pembake is built for this machine, the consumer for
# Windows, and the header is the same bytes.
if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    meson setup --cross-file "$source_dir/tests/meson/mingw-w64-x86_64.ini" sub/cross sub \
        >setup.log 2>&1 || fail "meson setup --cross-file: $(cat setup.log)"
    build sub/cross
    [[ -f sub/cross/print-keys.exe ]] || fail "no Windows program: $(ls sub/cross)"
    cmp sub/build/default_keys.h sub/cross/default_keys.h || fail "the cross-built header differs"
else
    echo "skipped the Windows cross build: no mingw-w64 (g++-mingw-w64-x86-64)"
fi

# The README's [wrap-git] wrap file as written, with a repository of this tree
# for its url and that repository's commit for its revision.
mkdir repo
(cd "$source_dir" && tar --exclude=./build --exclude='./build-*' --exclude=./.git -cf - .) |
    tar -xf - -C repo
git -C repo init -q
git -C repo add -A
git -C repo -c user.name=test -c user.email=test@example.org commit -qm "pembake"
awk '/^```ini$/ { inside = 1; block = ""; next }
     inside && /^```$/ { inside = 0; if (block ~ /^\[wrap-git\]/) { printf "%s", block; exit } }
     inside { block = block $0 "\n" }' "$source_dir/README.md" >readme.wrap
grep -q '^url = ' readme.wrap && grep -q '^revision = ' readme.wrap ||
    fail "no [wrap-git] block with url and revision in the README: $(cat readme.wrap)"
make_consumer git no
mkdir git/subprojects
sed -e "s|^url = .*|url = file://$work/repo|" -e "s|^revision = .*|revision = $(git -C repo rev-parse HEAD)|" \
    readme.wrap >git/subprojects/pembake.wrap
meson setup git/build git >setup.log 2>&1 || fail "meson setup with the README's wrap: $(cat setup.log)"
build git/build
expect_keys git/build git/keys/release.pem "the README's wrap"

# Installed into a prefix and found on PATH.
meson setup -Dwerror=true --prefix "$work/prefix" installed/build "$source_dir" >setup.log 2>&1 ||
    fail "meson setup of pembake: $(cat setup.log)"
meson install -C installed/build >install.log 2>&1 || fail "meson install: $(cat install.log)"
[[ -x prefix/bin/pembake ]] || fail "pembake is not installed"
[[ -f prefix/share/man/man1/pembake.1 ]] || fail "the man page is not installed"
make_consumer plain no
PATH="$work/prefix/bin:$PATH" meson setup plain/build plain >setup.log 2>&1 ||
    fail "meson setup against the installed pembake: $(cat setup.log)"
grep -qF "Program pembake found: YES $(cat "$source_dir/VERSION") ($work/prefix/bin/pembake)" setup.log ||
    fail "the installed pembake was not found: $(cat setup.log)"
build plain/build
expect_keys plain/build plain/keys/release.pem "installed pembake"
echo "ok"
