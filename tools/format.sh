#!/usr/bin/env bash
# Checks that the C++ sources are laid out as .clang-format describes, with Debian 12's
# clang-format 14 (another version lays out some lines differently).
#   tools/format.sh          list the files that differ and fail if there is one
#   tools/format.sh --apply  lay them out again in place
set -euo pipefail
cd "$(dirname "$0")/.."
format=clang-format-14
command -v "$format" >/dev/null || { echo "format: $format is missing (tools/deps.sh test)" >&2; exit 1; }

mapfile -t sources < <(git ls-files -- '*.cpp' '*.h')
if [[ "${1:-}" == --apply ]]; then
    "$format" -i --style=file "${sources[@]}"
    exit 0
fi
differ=()
for f in "${sources[@]}"; do
    "$format" --style=file --dry-run --Werror "$f" >/dev/null 2>&1 || differ+=("$f")
done
if [[ ${#differ[@]} -gt 0 ]]; then
    echo "format: laid out otherwise than .clang-format says (tools/format.sh --apply):" >&2
    printf '  %s\n' "${differ[@]}" >&2
    exit 1
fi
echo "format: all ${#sources[@]} C++ sources as .clang-format lays them out"
