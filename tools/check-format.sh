#!/usr/bin/env bash
# Checks that every C++ file of the game, its tools and its tests is as clang-format would write
# it (.clang-format at the top): lists each file that differs and ends with status 1. The style
# was fitted to clang-format 14, and other versions break lines differently, so without
# clang-format 14 the check is skipped (status 77, which ctest reports as skipped).
#   tools/check-format.sh              check (the formatter: CLANG_FORMAT, else clang-format-14,
#                                      else clang-format)
#   tools/check-format.sh --fix        rewrite the files that differ in place
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
WANTED_MAJOR=14
SKIP=77

fix=false
case "${1:-}" in
  "") ;;
  --fix) fix=true ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac

formatter=${CLANG_FORMAT:-}
if [ -z "$formatter" ]; then
  for candidate in clang-format-$WANTED_MAJOR clang-format; do
    if command -v "$candidate" >/dev/null; then formatter=$candidate; break; fi
  done
fi
if [ -z "$formatter" ] || ! command -v "$formatter" >/dev/null; then
  echo "format check skipped: no clang-format here (tools/install-deps.sh --test installs it)"
  exit $SKIP
fi
version=$("$formatter" --version)
major=$(sed -n 's/.*version \([0-9][0-9]*\)\..*/\1/p' <<<"$version")
if [ "$major" != "$WANTED_MAJOR" ]; then
  echo "format check skipped: $formatter is version ${major:-unknown}; the style is fitted to" \
       "clang-format $WANTED_MAJOR, and other versions break lines differently"
  exit $SKIP
fi

# The C++ sources: the layers, the back ends, the tools, the tests and main.cpp (the build folders
# are at the top, apart from them); not the npm packages of the browser tests.
mapfile -d '' files < <(find core console screens platform tools tests main.cpp \
    -path tests/web/node_modules -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
    sort -z)
[ ${#files[@]} -gt 0 ] || { echo "no C++ files found" >&2; exit 1; }

if $fix; then
  "$formatter" -i --style=file "${files[@]}" || exit 1
  echo "formatted ${#files[@]} files"
  exit 0
fi

differing=()
for file in "${files[@]}"; do
  "$formatter" --dry-run -Werror --style=file "$file" >/dev/null 2>&1 || differing+=("$file")
done
if [ ${#differing[@]} -gt 0 ]; then
  echo "${#differing[@]} of ${#files[@]} files differ from .clang-format" \
       "($formatter --dry-run FILE shows where; $0 --fix rewrites them):"
  printf '  %s\n' "${differing[@]}"
  exit 1
fi
echo "all ${#files[@]} files keep the style ($version)"
