#!/usr/bin/env bash
# Bridge round trip: the product's bridge against the engine's bare script-message round
# trip, measured in the same run.
#
#   bench/bridge/run.sh [BUILD_DIR] [--rounds N] [--busy N] [--breakdown] [--bin BIN] [--before BIN]
#
# --rounds N   alternate N runs of each program and report the median of each figure
# --busy N     add N busy loops at nice 10 for the whole run, on top of whatever else the
#              machine is doing, so that a loaded figure can be taken again the same way
# --breakdown  also run the product's bridge timing the two hops of each pool call
# --bin BIN    measure this bridge_bench instead of building the one in BUILD_DIR
# --before BIN also measure another bridge_bench (an older build) in the same rounds
# The load average is printed before and after.
set -euo pipefail
build="$(dirname "$0")/../../build"
rounds=1
busy=0
breakdown=0
before=""
bin=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --rounds) rounds="$2"; shift 2 ;;
    --busy) busy="$2"; shift 2 ;;
    --breakdown) breakdown=1; shift ;;
    --before) before="$(realpath "$2")"; shift 2 ;;
    --bin) bin="$(realpath "$2")"; shift 2 ;;
    *) build="$1"; shift ;;
  esac
done
if [[ -z "$bin" ]]; then
  cmake --build "$build" --target bridge_bench >/dev/null
  bin="$build/bin/bridge_bench"
fi
tmp="$(mktemp -d)"
loops=()
cleanup() {
  for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
for ((i = 0; i < busy; i++)); do
  nice -n 10 sh -c 'while :; do :; done' &
  loops+=("$!")
done
# run NAME PROGRAM MODE: one run into $tmp/NAME.jsonl, with a home of its own.
run() {
  local home="$tmp/home-$1"
  mkdir -p "$home/d" "$home/c"
  HOME="$home" XDG_DATA_HOME="$home/d" XDG_CACHE_HOME="$home/c" NO_AT_BRIDGE=1 \
    timeout 300 xvfb-run -a -s "-screen 0 1600x1000x24" "$2" "$3" >>"$tmp/$1.jsonl"
}
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) (busy loops: $busy)"
for ((r = 0; r < rounds; r++)); do
  run bare "$bin" bare
  [[ -n "$before" ]] && run before "$before" shell
  run shell "$bin" shell
  [[ "$breakdown" == 1 ]] && run breakdown "$bin" breakdown
done
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$tmp" <<'PY'
import json, os, statistics, sys
tmp = sys.argv[1]
def runs(name):
    path = os.path.join(tmp, name + ".jsonl")
    return [json.loads(l) for l in open(path)] if os.path.exists(path) else []
bare = runs("bare")
for name in ("before", "shell"):
    shell = runs(name)
    if not shell:
        continue
    label = "tovren" if name == "shell" else "before"
    for kind in ("ui", "pool"):
        for stat in ("median_us", "p99_us"):
            b = statistics.median(r[kind][stat] for r in bare)
            s = statistics.median(r[kind][stat] for r in shell)
            print(f"bridge {kind:4s} {stat:9s}: {label} {s:6.0f} us, bare webkit {b:6.0f} us, ratio {s / max(b, 1):.2f} (target <= 1.5)")
    if len(shell) > 1:
        ratios = [s["pool"]["median_us"] / max(b["pool"]["median_us"], 1) for b, s in zip(bare, shell)]
        print(f"{label} pool median ratio per round: " + " ".join(f"{r:.2f}" for r in ratios))
for r in runs("breakdown"):
    h = r["hops"]
    print("pool call hops: to the worker median {:.0f} us (p90 {:.0f}), back to the UI thread median {:.0f} us (p90 {:.0f}); "
          "pool {} us, ui {} us in that run".format(h["to_worker"]["median_us"], h["to_worker"]["p90_us"],
          h["to_ui"]["median_us"], h["to_ui"]["p90_us"], r["pool"]["median_us"], r["ui"]["median_us"]))
PY
