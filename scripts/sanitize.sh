#!/usr/bin/env bash
# Builds the native unit suites with a sanitizer, in a build folder of its own, and runs them.
#
#   scripts/sanitize.sh address [SUITE...]
#                                 AddressSanitizer + UndefinedBehaviorSanitizer, every native
#                                 unit suite (the desktop suites need a real display and stay out)
#                                 or only the suites named; build-asan/. Part of the test command.
#   scripts/sanitize.sh thread    ThreadSanitizer, the suites that run code on several threads:
#                                 dispatcher and worker pool, HTTP client, searches, arena,
#                                 shield counters, tabs; build-tsan/.
#
# Only test targets are built (no browser executable, no benchmarks) and ccache is used, as in
# the main build. Any sanitizer report fails the run.
set -euo pipefail

kind="${1:?usage: scripts/sanitize.sh address|thread [SUITE...]}"
shift
only=" $* "
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
case "$kind" in
  address)
    build="$root/build-asan"
    flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    # Every suite registered in the one-line form; the desktop and engine suites, which need a
    # display, are registered otherwise and stay out.
    exclude='^(desktop_|protection_webkit)'
    include=''
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    ;;
  thread)
    build="$root/build-tsan"
    flags="-fsanitize=thread -fno-omit-frame-pointer"
    exclude=''
    include='^(app_tests|net_tests|search_tests|volatile_arena_tests|arena_commands_tests|network_shield_tests|tabs_tests|tab_commands_tests)$'
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp"
    ;;
  *)
    echo "usage: scripts/sanitize.sh address|thread [SUITE...]" >&2
    exit 2
    ;;
esac

# The site the main build already made from this checkout's ui/ is embedded as it is, instead of
# a second Vite build (the test command builds build/ first).
site=()
if [ -f "$root/build/ui.stamp" ] && [ -f "$root/build/out/index.html" ]; then
  site=(-DTOVREN_PREBUILT_SITE="$root/build/out")
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTOVREN_BUILD_GTK=OFF -DTOVREN_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" "${site[@]}" >/dev/null
fi

# The test executables that ctest would run, and only them.
mapfile -t suites < <(cd "$root" && grep -h -o 'add_test(NAME [A-Za-z0-9_]* COMMAND [A-Za-z0-9_]*)' \
  tests/*/CMakeLists.txt | sed 's/add_test(NAME \([A-Za-z0-9_]*\) COMMAND \([A-Za-z0-9_]*\))/\1 \2/')
targets=()
names=()
for s in "${suites[@]}"; do
  name="${s%% *}"
  if [ -n "$exclude" ] && [[ "$name" =~ $exclude ]]; then continue; fi
  if [ -n "$include" ] && ! [[ "$name" =~ $include ]]; then continue; fi
  if [ "$only" != "  " ] && [[ "$only" != *" $name "* ]]; then continue; fi
  names+=("$name")
  targets+=("${s##* }")
done
if [ "${#names[@]}" -eq 0 ]; then
  echo "no unit suite matches:$only" >&2
  exit 2
fi
cmake --build "$build" -j"${TOVREN_JOBS:-2}" --target "${targets[@]}"

ctest --test-dir "$build" --output-on-failure -j"${TOVREN_JOBS:-2}" --timeout 900 \
  -R "^($(IFS='|'; echo "${names[*]}"))\$"
