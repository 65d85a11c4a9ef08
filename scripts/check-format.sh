#!/usr/bin/env bash
# Checks that every C++ file under version control is formatted as .clang-format says.
#   scripts/check-format.sh          report the files that differ (exit 1 when any does)
#   scripts/check-format.sh --fix    reformat them in place
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

formatter="$(command -v clang-format || true)"
if [ -z "$formatter" ]; then
  echo "clang-format not found (Debian package clang-format)" >&2
  exit 1
fi

mapfile -t files < <(git ls-files -- '*.cpp' '*.hpp' '*.h' '*.cc' | grep -v '^ui/')
if [ "${1:-}" = "--fix" ]; then
  "$formatter" -i --style=file "${files[@]}"
  exit 0
fi

# One run over every file; each difference is reported as "FILE:LINE:COL: error: ...".
mapfile -t bad < <("$formatter" --style=file --dry-run -Werror "${files[@]}" 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
if [ "${#bad[@]}" -gt 0 ]; then
  echo "not formatted as .clang-format says (scripts/check-format.sh --fix reformats them):"
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
echo "${#files[@]} C++ files formatted"
