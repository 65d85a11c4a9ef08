#!/usr/bin/env bash
# Bridge round trip: the product's bridge against the engine's bare script-message round
# trip, measured in the same run. Usage: bench/bridge/run.sh [BUILD_DIR]
set -euo pipefail
build="${1:-$(dirname "$0")/../../build}"
cmake --build "$build" --target bridge_bench >/dev/null
tmp="$(mktemp -d)"; trap 'rm -rf "$tmp"' EXIT
run() { HOME="$tmp/$1" XDG_DATA_HOME="$tmp/$1/d" XDG_CACHE_HOME="$tmp/$1/c" NO_AT_BRIDGE=1 \
  timeout 300 xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bin/bridge_bench" "$1"; }
bare="$(run bare)"; shell="$(run shell)"
python3 - "$bare" "$shell" <<'PY'
import json, sys
bare, shell = json.loads(sys.argv[1]), json.loads(sys.argv[2])
for kind in ("ui", "pool"):
    for stat in ("median_us", "p99_us"):
        b, s = bare[kind][stat], shell[kind][stat]
        print(f"bridge {kind:4s} {stat:9s}: tovren {s:6d} us, bare webkit {b:6d} us, ratio {s / max(b, 1):.2f} (target <= 1.5)")
PY
