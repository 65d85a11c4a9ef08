#!/usr/bin/env bash
# Builds one libFuzzer target with clang (ASan + UBSan) in build-fuzz/ and runs it.
#   scripts/fuzz.sh TARGET SECONDS [extra libFuzzer flags...]
#   scripts/fuzz.sh --list
# Targets: url, markup, check_url, doh_answer, bookmarks, extension_manifest, release_manifest.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
targets=(url markup check_url doh_answer bookmarks extension_manifest release_manifest)
if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${targets[@]}"
  exit 0
fi
target=${1:?usage: $0 TARGET SECONDS [libFuzzer flags...] (see --list)}
seconds=${2:?usage: $0 TARGET SECONDS [libFuzzer flags...]}
shift 2
if [ "$target" = url ]; then
  dir="$root/fuzz/url" seeds="$root/fuzz/url/seeds" dict=(-dict="$root/fuzz/url/url.dict")
elif [[ " ${targets[*]} " == *" $target "* ]]; then
  dir="$root/fuzz/parsers" seeds="$root/fuzz/parsers/seeds/$target" dict=()
else
  echo "unknown target '$target' (see --list)" >&2
  exit 2
fi
build="$root/build-fuzz"

# Every library is built with the fuzzer's coverage counters and the sanitizers, not only the
# target's own file: without the counters libFuzzer cannot see which paths of a parser an input
# reached, and grows no corpus.
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DTOVREN_FUZZ=ON -DTOVREN_BUILD_GTK=OFF -DTOVREN_BUILD_TESTS=OFF -DTOVREN_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target "${target}_fuzzer" -j2

# The working corpus grows between runs and is not committed (fuzz/corpus*/ is ignored); the
# committed seeds start it off.
corpus="$root/fuzz/corpus-$target"
artifacts="$build/fuzz/$target/artifacts"
mkdir -p "$corpus" "$artifacts"
exec "$build/fuzz/$target/${target}_fuzzer" \
  -max_total_time="$seconds" \
  "${dict[@]}" \
  -artifact_prefix="$artifacts/" \
  -print_final_stats=1 \
  "$@" "$corpus" "$seeds"
