#!/usr/bin/env bash
# Builds the registry-file fuzzer with clang (libFuzzer, ASan, UBSan) into
# the directory given, build-fuzz by default. Debian's wxBase is built with
# gcc; clang++ links it through the same libstdc++.
#
#   tests/fuzz/build.sh [OUTDIR]
#   OUTDIR/fuzz_regfile -dict=tests/fuzz/regfile.dict OUTDIR/corpus tests/fuzz/corpus
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/build-fuzz}
mkdir -p "$out"

# shellcheck disable=SC2046 # wx-config's words are flags, one each
clang++ -std=c++17 -g -O1 -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I"$root" $(wx-config --cxxflags base) \
    "$root/tests/fuzz/fuzz_regfile.cpp" "$root/platform/unix/regfile.cpp" \
    $(wx-config --libs base) -o "$out/fuzz_regfile"
echo "$out/fuzz_regfile"
