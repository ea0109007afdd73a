#!/usr/bin/env bash
# Checks that the sources of the given folders (the whole tree by default)
# are formatted as .clang-format says, and prints the files that are not (the
# exit status is then 1). With --fix it formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
if [ "${1:-}" = "--fix" ]; then
  fix=1
  shift
fi
dirs=("$@")
if [ ${#dirs[@]} -eq 0 ]; then dirs=(bench Classes engine jni platform server tests tools); fi

if ! command -v clang-format >/dev/null; then
  echo "format-check: clang-format is not installed (apt-get install clang-format)" >&2
  exit 2
fi

mapfile -t files < <(git ls-files -- "${dirs[@]}" | grep -E '\.(cpp|h|hpp|cc)$' || true)
if [ ${#files[@]} -eq 0 ]; then
  echo "format-check: no sources under ${dirs[*]}" >&2
  exit 2
fi

if [ $fix -eq 1 ]; then
  clang-format -i --style=file "${files[@]}"
  exit 0
fi

bad=0
for f in "${files[@]}"; do
  if ! clang-format --style=file --dry-run -Werror "$f" >/dev/null 2>&1; then
    echo "$f"
    bad=1
  fi
done
if [ $bad -ne 0 ]; then
  echo "format-check: the files above differ from .clang-format (scripts/format-check.sh --fix formats them)" >&2
fi
exit $bad
