#!/usr/bin/env bash
# Builds a consumer whose pembake_add_header takes 3,000 key files, more than
# fit on a Windows command line: they go through a response file, which is
# rewritten only when it changes, and each key file still rebakes the header.
# usage: consumer_many_keys_test.sh <source dir> <pembake build dir> <work dir>
set -euo pipefail
source_dir=$1
pembake_build=$2
work=$3
rm -rf "$work" && mkdir -p "$work/keys" && cd "$work"

fail() {
    echo "FAIL: $*"
    exit 1
}

# Two real keys, each under 1,500 names.
release=$(<"$source_dir/examples/keys/release.pem")
staging=$(<"$source_dir/examples/keys/staging.pem")
for i in $(seq -w 0 2999); do
    if ((10#$i % 2 == 0)); then key=$release; else key=$staging; fi
    printf '%s\n' "$key" >"keys/key_$i.pem"
done

cmake -S "$source_dir/tests/many_keys" -B example -G Ninja -DPEMBAKE_SOURCE_DIR="$source_dir" \
    -DPEMBAKE_EXECUTABLE="$pembake_build/pembake" -DKEY_DIR="$work/keys" >configure.log ||
    fail "configure: $(cat configure.log)"
response_file=example/many_keys.pembake.rsp
[[ -f $response_file ]] || fail "no response file"
[[ $(wc -l <"$response_file") == 3001 ]] || fail "the response file has $(wc -l <"$response_file") lines"
[[ $(head -n 1 "$response_file") == "$work/example/many_keys.h" ]] ||
    fail "the response file's first line: $(head -n 1 "$response_file")"
[[ $(tail -n 1 "$response_file") == "$work/keys/key_2999.pem" ]] ||
    fail "the response file's last line: $(tail -n 1 "$response_file")"
grep -qF "@$work/$response_file" example/build.ninja || fail "the command names no response file"
# One key fits on the command line.
[[ -e example/one_key.pembake.rsp ]] && fail "a response file for one key"

cmake --build example >build.log || fail "first build: $(cat build.log)"
grep -q "Baking 3000 public key(s) into many_keys.h" build.log || fail "not baked: $(cat build.log)"
[[ $(grep -c '^    DefaultKey{ "key_[0-9]*", key_[0-9]*_data },$' example/many_keys.h) == 3000 ]] ||
    fail "the header does not list 3000 keys"
grep -qx "inline constexpr std::size_t AllDefaultKeysSize = 3000;" example/many_keys.h ||
    fail "no AllDefaultKeysSize = 3000"
[[ $(example/count) == "3000 1" ]] || fail "the program counts $(example/count)"

expect_no_work() {
    cmake --build example >rebuild.log
    [[ $(tail -n 1 rebuild.log) == "ninja: no work to do." ]] || fail "$1: $(cat rebuild.log)"
}
expect_no_work "second build with nothing changed"
touch keys/key_1234.pem
cmake --build example >rebuild.log
grep -q "Baking 3000 public key(s) into many_keys.h" rebuild.log ||
    fail "touching a key did not rebake: $(cat rebuild.log)"
expect_no_work "build after the key's rebake"

# A new configure run leaves the same response file as it was.
touch -d '2001-01-01' "$response_file"
cmake example >configure.log || fail "second configure: $(cat configure.log)"
[[ $(date -r "$response_file" +%Y) == 2001 ]] || fail "configuring rewrote the response file"
cmake --build example >rebuild.log
grep -q "Baking" rebuild.log && fail "a new configure run rebaked: $(cat rebuild.log)"
echo "ok: many keys"
