#!/usr/bin/env bash
# Runs the README's verify-signature commands word for word, from a folder laid
# out like the repository after the Quick start build, and checks that the
# last one prints the signer's key name.
# usage: readme_example_test.sh <source dir> <pembake build dir> <work dir>
set -euo pipefail
source_dir=$1
pembake_build=$2
work=$3
rm -rf "$work" && mkdir -p "$work/build" && cd "$work"
ln -s "$source_dir/examples" examples
ln -s "$pembake_build" build/default

fail() {
    echo "FAIL: $*"
    exit 1
}

# The first sh block after the "### Try it" heading.
awk '/^### Try it/ { section = 1 } section && /^```sh$/ { inside = 1; next }
     inside && /^```$/ { exit } inside { print }' "$source_dir/README.md" >commands.sh
[[ -s commands.sh ]] || fail "no commands found in the README"
bash -euo pipefail commands.sh >output.log 2>&1 || fail "the README's commands: $(cat output.log)"
[[ $(tail -n 1 output.log) == "signer" ]] || fail "the last command did not print signer: $(cat output.log)"
echo ok
