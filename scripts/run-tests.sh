#!/usr/bin/env bash
# Runs every test suite against an existing build folder and prints one closing line.
#   scripts/run-tests.sh BUILD_DIR
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
passed=0
failed=0
failed_names=()

suite() {
  local name="$1"
  shift
  echo "== $name"
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failed_names+=("$name")
  fi
}

# Each test gets its own HOME and XDG folders, so nothing leaks between runs.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
  XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/run" NO_AT_BRIDGE=1 LANG=C.UTF-8
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

suite "C++ formatting (clang-format)" "$root/scripts/check-format.sh"
suite "ui lint (eslint, prettier)" bash -c "cd '$root/ui' && npm run --silent lint"
suite "bridge names match the native command table" node "$root/scripts/check-bridge-names.mjs" "$build/bin/tovren-invoke"
suite "native suites (ctest)" ctest --test-dir "$build" --output-on-failure -j2 --timeout 600
# Unit suites again, built with AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/):
# every native unit suite, the desktop ones aside (they need a display; see scripts/sanitize.sh).
# The sanitized libraries are built once and shared by all of them.
suite "native unit suites under ASan + UBSan" "$root/scripts/sanitize.sh" address
suite "packaging (install tree, desktop entry, metainfo, man page)" "$root/tests/packaging/check.sh" "$build"
suite "ui unit tests (vitest)" bash -c "cd '$root/ui' && npm test --silent"
if (cd "$root/ui" && npm run 2>/dev/null | grep -q "^  e2e$"); then
  suite "ui page tests (playwright)" bash -c "cd '$root/ui' && npm run --silent e2e -- '$build/out'"
fi

echo
[ "${#failed_names[@]}" -gt 0 ] && echo "failed suites: ${failed_names[*]}"
echo "test suites: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
