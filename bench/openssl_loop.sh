#!/usr/bin/env bash
# pembake's job as a shell loop over the openssl command line.
# usage: openssl_loop.sh <output> <key files...>
set -euo pipefail
output=$1
shift
for key in "$@"; do
    openssl pkey -pubin -in "$key" -outform DER | tail -c 32 | od -An -tx1 | tr -d ' \n'
    echo
done >"$output"
