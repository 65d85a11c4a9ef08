#!/usr/bin/env bash
# Compares our URL parser with Node's built-in URL on the same inputs, in the same run:
#   1. the WPT urltestdata inputs (with their bases),
#   2. ~10,000 realistic URLs from gen_urls.mjs (seeded, so always the same list).
# Prints wall-clock ns per URL for both (fastest of many passes) and the ratio ours/node. Builds in build-url-bench
# (Release). Both sides share the machine: run it on an idle one for figures worth quoting.
# Usage: bench/url/run.sh [COUNT] [SEED]
set -euo pipefail

count=${1:-10000}
seed=${2:-42}
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-url-bench"
fixtures="$root/fixtures/real"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTOVREN_BUILD_GTK=OFF -DTOVREN_BUILD_TESTS=OFF -DTOVREN_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target url_bench -j2 >/dev/null

node -e '
  const d = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  const out = d.filter((t) => typeof t === "object").map((t) => ({ input: t.input, base: t.base ?? null }));
  process.stdout.write(JSON.stringify(out));
' "$fixtures/wpt-urltestdata.json" > "$work/wpt-corpus.json"
node "$root/bench/url/gen_urls.mjs" "$count" "$seed" > "$work/generated.json"

for set in wpt-corpus generated; do
  file="$work/$set.json"
  # Many repetitions of (nearly) single passes, keeping the fastest, as node_url_bench.mjs does.
  ours=$("$build/bench/url/url_bench" "$file" --benchmark_min_time=0.002 --benchmark_repetitions=300 \
      --benchmark_format=json 2>/dev/null |
    node -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>{
      // Aggregate rows may hold NaN (the spread of a constant zero), which JSON cannot.
      const runs=JSON.parse(s.replace(/\bNaN\b/g, "null")).benchmarks.filter((b)=>b.run_type==="iteration");
      const b=runs.reduce((x,y)=>(y.ns_per_url<x.ns_per_url?y:x));
      console.log(`${b.ns_per_url.toFixed(1)} ${b.urls} ${b.failures}`)})')
  read -r ours_ns urls ours_fail <<<"$ours"
  node_line=$(node "$root/bench/url/node_url_bench.mjs" "$file")
  node_ns=$(sed -E 's/^node: ([0-9.]+) ns\/url.*/\1/' <<<"$node_line")
  node_fail=$(sed -E 's/.* ([0-9]+) failures.*/\1/' <<<"$node_line")
  ratio=$(node -e "console.log(($ours_ns / $node_ns).toFixed(2))")
  printf '%-11s %6s urls  ours %8.1f ns/url (%s failures)  node %8.1f ns/url (%s failures)  ours/node %s\n' \
    "$set" "$urls" "$ours_ns" "$ours_fail" "$node_ns" "$node_fail" "$ratio"
done
