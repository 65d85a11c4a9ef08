#!/usr/bin/env bash
# Builds the URL parser fuzzer with clang (libFuzzer + ASan + UBSan) in build-fuzz/ and runs it.
# Usage: scripts/fuzz-url.sh SECONDS [extra libFuzzer flags...]
set -euo pipefail

seconds=${1:?usage: $0 SECONDS [libFuzzer flags...]}
shift
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOVREN_FUZZ=ON -DTOVREN_BUILD_GTK=OFF -DTOVREN_BUILD_TESTS=OFF -DTOVREN_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target url_fuzzer -j2

# The working corpus grows between runs and is not committed (fuzz/corpus*/ is ignored); the
# committed seeds start it off.
corpus="$root/fuzz/corpus-url"
mkdir -p "$corpus" "$build/fuzz/url/artifacts"
exec "$build/fuzz/url/url_fuzzer" \
  -max_total_time="$seconds" \
  -dict="$root/fuzz/url/url.dict" \
  -artifact_prefix="$build/fuzz/url/artifacts/" \
  -print_final_stats=1 \
  "$@" "$corpus" "$root/fuzz/url/seeds"
