#!/usr/bin/env bash
# Builds the registry-file fuzzer with clang into the directory given,
# build-fuzz by default, and prints the fuzzer's path.
#
#   fuzzer=$(tests/fuzz/build.sh [OUTDIR])
#   $fuzzer -dict=tests/fuzz/regfile.dict OUTDIR/corpus tests/fuzz/corpus
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/build-fuzz}

cmake -S "$root" -B "$out" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DASIOPROBE_FUZZ=ON -DASIOPROBE_TESTS=OFF >&2
cmake --build "$out" -j"$(nproc)" --target fuzz_regfile >&2
echo "$out/tests/fuzz/fuzz_regfile"
