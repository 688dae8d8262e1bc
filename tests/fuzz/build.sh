#!/usr/bin/env bash
# Builds the registry-file fuzzer with clang into the directory given,
# build-fuzz by default, and prints the fuzzer's path.
#
#   fuzzer=$(tests/fuzz/build.sh [OUTDIR])
#   $fuzzer -dict=tests/fuzz/regfile.dict OUTDIR/corpus tests/fuzz/corpus
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/build-fuzz}

cmake -S "$root/tests/fuzz" -B "$out" -DCMAKE_CXX_COMPILER=clang++ >&2
cmake --build "$out" -j"$(nproc)" >&2
echo "$out/fuzz_regfile"
