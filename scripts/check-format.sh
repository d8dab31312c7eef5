#!/usr/bin/env bash
# Checks the repository's C++ sources, tests and benchmarks against its
# .clang-format with clang-format 14; names every file that differs.
# Files that git tracks or would track are read, so build trees (ignored)
# and the files generated from templates (*.in) stay out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

formatter=""
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null && "$candidate" --version | grep -q "version 14\."; then
    formatter="$candidate"
    break
  fi
done
if [[ -z "$formatter" ]]; then
  echo "clang-format 14 not found (Debian: apt-get install clang-format-14)" >&2
  exit 1
fi

mapfile -t files < <(git -C "$root" ls-files --cached --others --exclude-standard -- \
  'plugin/*.cpp' 'plugin/*.h' 'installer/*.cpp' 'installer/*.h' \
  'tests/*.cpp' 'tests/*.h' 'benchmarks/*.cpp' 'benchmarks/*.h')
if ((${#files[@]} == 0)); then
  echo "no C++ files found under $root" >&2
  exit 1
fi

failing=()
for file in "${files[@]}"; do
  [[ -f "$root/$file" ]] || continue # deleted, not yet committed
  if ! "$formatter" --dry-run --Werror --style=file "$root/$file" 2>/dev/null; then
    failing+=("$file")
  fi
done
if ((${#failing[@]} > 0)); then
  echo "not formatted as .clang-format asks (run $formatter -i on them):"
  printf '  %s\n' "${failing[@]}"
  exit 1
fi
echo "${#files[@]} files formatted as .clang-format asks"
